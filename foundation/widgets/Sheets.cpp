#include "foundation/widgets/Sheets.h"

#include <memory>

void beginSheet(QDialog* sheet, QWidget* window, std::function<void(std::int64_t)> didEndBlock,
    plat::Sheet::Ownership ownership)
{
    // The block is held until the sheet ends, called once, then released.
    auto held = std::make_shared<std::function<void(std::int64_t)>>(std::move(didEndBlock));
    plat::Sheet::begin(
        sheet, window,
        [held](int code) {
            if (!*held)
                return;
            auto block = std::move(*held);
            *held = nullptr;
            block(code);
        },
        ownership);
}
