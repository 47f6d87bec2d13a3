// Sheets whose end calls a block with the return code.
#pragma once

#include "platform/ui/Sheet.h"

#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

// Begins `sheet` as a document-modal sheet on the window of `window`; when the
// sheet ends, `didEndBlock` runs exactly once with the code it ended with. The
// caller keeps the sheet (it may be begun again) unless told otherwise.
void beginSheet(QDialog* sheet, QWidget* window, std::function<void(std::int64_t returnCode)> didEndBlock,
    plat::Sheet::Ownership ownership = plat::Sheet::Ownership::Keep);
