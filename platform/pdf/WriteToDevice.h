// Writing a document into a device its caller owns.
#pragma once

#include "platform/pdf/PDFDocument.h"

class QIODevice;

namespace plat {

// What PDFDocument::writeToFile() writes, into an empty device open for
// writing (a file the caller opened, a buffer); what the device holds after a
// failure is incomplete. Unlike writeToFile(), nothing waits until the file
// is on the disk: the caller owns the device and how the file is kept.
bool writeToDevice(
    PDFDocument& document, QIODevice& device, const PDFWriteOptions& options = {}, QString* error = nullptr);

} // namespace plat
