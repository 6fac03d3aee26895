#pragma once
// The kit's file object: size queries and binary reads of files named relative to the working
// directory. Copies of a handle share the one open file.

#include <memory>

#include "GW/GReturn.h"

namespace GW {
namespace SYSTEM {

class GFile {
public:
    GReturn Init();

    // Size of the named file in bytes; 0 (and FAILURE) when it is missing or not a regular file.
    GReturn QueryFileSize(const char* fileName, unsigned int& size);

    // Opens the named file for reading bytes, closing any file open before.
    GReturn OpenForBinaryRead(const char* fileName);

    // Reads exactly count bytes into buffer; FAILURE when no file is open or fewer remain.
    GReturn ReadBytes(char* buffer, unsigned int count);

    GReturn CloseFile();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace SYSTEM
}  // namespace GW
