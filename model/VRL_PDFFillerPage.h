// VRL_PDFFillerPage: the blank page the imposition places where a sheet needs
// a page the source document does not have. It has no index in any document.
#pragma once

#include "model/VRL_PDFPage.h"

class VRL_PDFFillerPage : public VRL_PDFPage
{
public:
    VRL_PDFFillerPage() = default;
    // Always PDFNotFound, so the user index is too.
    quint64 rawIndexInDocument() const override;
};
