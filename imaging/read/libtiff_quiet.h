// Switches off, once for the process, libtiff's handlers that print its
// errors and warnings on standard error. The TIFF reader gives each file
// handlers of its own, which libtiff calls instead; OpenSlide reads its TIFF
// formats through the same libtiff with the process's handlers, and reports
// its failures itself. Call before any file is read through libtiff.
#pragma once

void QuietLibtiff();
