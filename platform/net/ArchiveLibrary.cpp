/*
 * Binds libarchive at run time through a table of function pointers. Callers must see
 * library().load() succeed before they use the table, errorOf or a Closer, since these call
 * straight through its pointers.
 */
#include "platform/net/ArchiveLibrary.h"

namespace plat::archive_library {

// The pointers are null until the library has been loaded.
Api api;

SharedLibrary& library()
{
    // Built once, at the first call. Each entry pairs an exported symbol with the Api member meant
    // for its address, so a function added to Api needs an entry here too, or its pointer stays
    // null.
    static SharedLibrary library(QStringLiteral(VARNEL_ARCHIVE_LIBRARY),
        QStringLiteral("Unpacking archives (libarchive)"),
        {
            SharedLibrary::function("archive_read_new", api.readNew),
            SharedLibrary::function("archive_read_free", api.readFree),
            SharedLibrary::function("archive_error_string", api.errorString),
            SharedLibrary::function("archive_read_support_format_zip", api.readSupportFormatZip),
            SharedLibrary::function("archive_read_support_format_tar", api.readSupportFormatTar),
            SharedLibrary::function("archive_read_support_format_gnutar", api.readSupportFormatGnutar),
            SharedLibrary::function("archive_read_support_filter_gzip", api.readSupportFilterGzip),
            SharedLibrary::function("archive_read_support_filter_bzip2", api.readSupportFilterBzip2),
            SharedLibrary::function("archive_read_support_filter_xz", api.readSupportFilterXz),
            SharedLibrary::function("archive_read_open_filename", api.readOpenFilename),
            SharedLibrary::function("archive_read_open_memory", api.readOpenMemory),
            SharedLibrary::function("archive_read_next_header", api.readNextHeader),
            SharedLibrary::function("archive_entry_pathname_utf8", api.entryPathnameUtf8),
            SharedLibrary::function("archive_entry_pathname", api.entryPathname),
            SharedLibrary::function("archive_entry_hardlink", api.entryHardlink),
            SharedLibrary::function("archive_entry_symlink", api.entrySymlink),
            SharedLibrary::function("archive_read_data_skip", api.readDataSkip),
            SharedLibrary::function("archive_entry_filetype", api.entryFiletype),
            SharedLibrary::function("archive_read_data", api.readData),
        });
    return library;
}

QString errorOf(archive* a)
{
    const char* message = api.errorString(a);
    // libarchive gives null when it has recorded no error text; the substitute keeps the messages
    // built from this from ending in nothing.
    return message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown error");
}

} // namespace plat::archive_library
