// Names of the platform's own notifications and user-info keys, shared by the
// layers that post them and the code that observes them.
#pragma once

#include <QLatin1String>

namespace plat::names {

// Undo manager (the sender is the manager).
inline constexpr QLatin1String UndoManagerWillUndoChange("NSUndoManagerWillUndoChangeNotification");
inline constexpr QLatin1String UndoManagerDidUndoChange("NSUndoManagerDidUndoChangeNotification");
inline constexpr QLatin1String UndoManagerWillRedoChange("NSUndoManagerWillRedoChangeNotification");
inline constexpr QLatin1String UndoManagerDidRedoChange("NSUndoManagerDidRedoChangeNotification");
inline constexpr QLatin1String UndoManagerDidOpenUndoGroup("NSUndoManagerDidOpenUndoGroupNotification");
inline constexpr QLatin1String UndoManagerDidCloseUndoGroup("NSUndoManagerDidCloseUndoGroupNotification");
inline constexpr QLatin1String UndoManagerCheckpoint("NSUndoManagerCheckpointNotification");

// Windows (the sender is the window).
inline constexpr QLatin1String WindowDidBecomeKey("NSWindowDidBecomeKeyNotification");
inline constexpr QLatin1String WindowDidResignKey("NSWindowDidResignKeyNotification");
inline constexpr QLatin1String WindowDidUpdate("NSWindowDidUpdateNotification");

// Text editing (the sender is the text view or field).
inline constexpr QLatin1String TextDidBeginEditing("NSTextDidBeginEditingNotification");
inline constexpr QLatin1String TextDidEndEditing("NSTextDidEndEditingNotification");
inline constexpr QLatin1String TextDidChange("NSTextDidChangeNotification");

// Views and split views.
inline constexpr QLatin1String ViewFrameDidChange("NSViewFrameDidChangeNotification");
inline constexpr QLatin1String SplitViewDidResizeSubviews("NSSplitViewDidResizeSubviewsNotification");
inline constexpr QLatin1String SplitViewDividerIndexKey("NSSplitViewDividerIndex");

// Workspace and colour panel.
inline constexpr QLatin1String WorkspaceDidTerminateApplication(
    "NSWorkspaceDidTerminateApplicationNotification");
inline constexpr QLatin1String ApplicationBundleIdentifierKey("NSApplicationBundleIdentifier");
inline constexpr QLatin1String ColorPanelColorDidChange("NSColorPanelColorDidChangeNotification");

// PDF documents and views (the sender is the document or view).
inline constexpr QLatin1String PDFDocumentDidBeginWrite("PDFDocumentDidBeginWriteNotification");
inline constexpr QLatin1String PDFDocumentDidBeginPageWrite("PDFDocumentDidBeginPageWriteNotification");
inline constexpr QLatin1String PDFDocumentDidEndPageWrite("PDFDocumentDidEndPageWriteNotification");
inline constexpr QLatin1String PDFDocumentDidEndWrite("PDFDocumentDidEndWriteNotification");
inline constexpr QLatin1String PDFDocumentDidBeginFind("PDFDocumentDidBeginFindNotification");
inline constexpr QLatin1String PDFDocumentDidBeginPageFind("PDFDocumentDidBeginPageFindNotification");
inline constexpr QLatin1String PDFDocumentDidEndPageFind("PDFDocumentDidEndPageFindNotification");
inline constexpr QLatin1String PDFDocumentDidEndFind("PDFDocumentDidEndFindNotification");
inline constexpr QLatin1String PDFDocumentDidFindMatch("PDFDocumentDidFindMatchNotification");
inline constexpr QLatin1String PDFDocumentPageIndexKey("PDFDocumentPageIndex");
inline constexpr QLatin1String PDFViewScaleChanged("PDFViewScaleChangedNotification");
inline constexpr QLatin1String PDFThumbnailViewDocumentEdited("PDFThumbnailViewDocumentEditedNotification");

// The user-info key most notices use for their object.
inline constexpr QLatin1String ObjectKey("object");

} // namespace plat::names
