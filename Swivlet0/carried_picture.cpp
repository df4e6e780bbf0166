/*
 * Loads the payload built into the program into the given picture.
 */
#include "carried_picture.h"

#include "platform/picture.h"

void LoadCarriedPicture(TPicture& picture) { picture.LoadFromPayload(CarriedPicturePayload()); }
