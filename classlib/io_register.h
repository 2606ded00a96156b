// Installs the stream classes and the file classes into the runtime.
#pragma once

// Registers the header initialisers of the byte-array, console, data,
// print and resource streams and of javax_microedition_io_File.
void registerIoClasses();
