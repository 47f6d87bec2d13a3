// Puts the page tools into the program: every document window gets the page
// list of this library, documents answer the commands that open the page
// tools' sheets, and canvases open the free rotation popover from their
// free-rotation tools. The application delegate installs it at start-up and takes
// it away when it goes.
#pragma once

void VRL_installPageTools();
void VRL_uninstallPageTools();
