// Puts the page tools into the program: every document window gets the page
// list of this library, and documents answer the commands that open the page
// tools' sheets. The program's main routine calls it once at start-up.
#pragma once

void VRL_installPageTools();
