// The identifier of this build: the commit the program was built from, or the
// identifier the build was given (VARNEL_BUILD_ID); empty when unknown.
#pragma once

#include <QString>

QString VRL_buildIdentifier();
