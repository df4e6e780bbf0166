// swivlet-rotate's entry: everything it does is RotateMain's.
#include "swivlet_rotate.h"

int main(int argc, char** argv) { return RotateMain(argc, argv); }
