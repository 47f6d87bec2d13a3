#include "platform/pdf/Engine.h"

#include <mupdf/fitz.h>

namespace plat::pdf {

QString engineVersion()
{
    return QString::fromLatin1(FZ_VERSION);
}

int pageCountOfFile(const QString& path)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return -1;
    int count = -1;
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path.toUtf8().constData());
        count = fz_count_pages(ctx, doc);
    }
    fz_always(ctx)
    {
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        count = -1;
    }
    fz_drop_context(ctx);
    return count;
}

}  // namespace plat::pdf
