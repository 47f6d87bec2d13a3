// The program's document and page types as the PDF layer's factories: once
// installed, every document and page the layer makes (opened, imported,
// copied, made from an image) is a VRL_PDFDocument / VRL_PDFPage, while
// classes derived from them, constructed directly, are themselves.
#pragma once

// Installs the factories (once per process; later calls do nothing). The
// application class calls it at start-up, before the first document exists;
// the document class calls it again when first used.
void VRL_installClassSubstitution();
bool VRL_isClassSubstitutionInstalled();
// For tests: restores the layer's own classes.
void VRL_uninstallClassSubstitutionForTesting();
