/*
 * Turns the save options into the PDF writer's options, deciding which passwords are written and
 * whether the user's permission choices count.
 */
#include "document/SaveOptions.h"

#include "document/FilterPopUp.h"

plat::PDFWriteOptions VRL_writerOptions(const VRL_SaveOptions& options)
{
    plat::PDFWriteOptions w;
    // Both flags are false for an unset as well as an empty password. The owner branch therefore
    // tests the optional itself: next to an owner password, an unset user password forbids copying
    // and printing, while an empty one leaves the permissions untouched.
    const bool hasOwner = options.ownerPassword && !options.ownerPassword->isEmpty();
    const bool hasUser = options.userPassword && !options.userPassword->isEmpty();
    if (hasOwner) {
        w.ownerPassword = *options.ownerPassword;
        if (!options.userPassword) {
            w.userPassword = *options.ownerPassword;
            w.allowsCopying = false;
            w.allowsPrinting = false;
        } else if (!hasUser) {
            w.userPassword = *options.ownerPassword;
        } else {
            w.userPassword = *options.userPassword;
            w.allowsCopying = options.allowCopying;
            w.allowsPrinting = options.allowPrinting;
        }
    } else if (hasUser) {
        w.userPassword = *options.userPassword;
        w.allowsCopying = options.allowCopying;
        w.allowsPrinting = options.allowPrinting;
    }
    w.filter = VRL_filterForPath(options.filterPath);
    return w;
}
