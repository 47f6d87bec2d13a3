// The archive library (libarchive), opened the first time an archive is read:
// the table of the functions the unpacker and the zip reader call.
#pragma once

#include "platform/base/SharedLibrary.h"

#include <archive.h>
#include <archive_entry.h>

namespace plat::archive_library {

struct Api
{
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_error_string) errorString = nullptr;
    decltype(&archive_read_support_format_zip) readSupportFormatZip = nullptr;
    decltype(&archive_read_support_format_tar) readSupportFormatTar = nullptr;
    decltype(&archive_read_support_format_gnutar) readSupportFormatGnutar = nullptr;
    decltype(&archive_read_support_filter_gzip) readSupportFilterGzip = nullptr;
    decltype(&archive_read_support_filter_bzip2) readSupportFilterBzip2 = nullptr;
    decltype(&archive_read_support_filter_xz) readSupportFilterXz = nullptr;
    decltype(&archive_read_open_filename) readOpenFilename = nullptr;
    decltype(&archive_read_open_memory) readOpenMemory = nullptr;
    decltype(&archive_read_next_header) readNextHeader = nullptr;
    decltype(&archive_entry_pathname_utf8) entryPathnameUtf8 = nullptr;
    decltype(&archive_entry_pathname) entryPathname = nullptr;
    decltype(&archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&archive_entry_symlink) entrySymlink = nullptr;
    decltype(&archive_read_data_skip) readDataSkip = nullptr;
    decltype(&archive_entry_filetype) entryFiletype = nullptr;
    decltype(&archive_read_data) readData = nullptr;
};

// The table, filled once library().load() succeeded.
extern Api api;
SharedLibrary& library();

// Frees a reader (for std::unique_ptr).
struct Closer
{
    void operator()(archive* a) const { api.readFree(a); }
};

// The library's message for the reader's last failure.
QString errorOf(archive* a);

} // namespace plat::archive_library
