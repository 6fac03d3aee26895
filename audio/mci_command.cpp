#include "audio/mci_command.h"

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "mci/media_control.h"
#include "mci/wide_text.h"

bool SendMciCommand(const std::wstring& command) {
    const MCIERROR result = mciSendStringW(command.c_str(), nullptr, 0, nullptr);
    if (result == 0) return true;
    wchar_t errorText[256] = {};
    mciGetErrorStringW(result, errorText, 256);
    WriteWideConsoleLine(L"[MCI ERROR] Command: " + command + L" -> " + errorText);
    return false;
}

void WriteWideConsoleLine(const std::wstring& line) {
    // The C library fixes a stream's orientation at its first write. Once narrow text has gone
    // to stdout (the game prints plenty before its first music command), its wide functions
    // reject further writes there, and what std::wcout manages to pass through is buffered
    // apart from the narrow text, with every character outside ASCII turned into '?' under the
    // default "C" locale. A wide write into a stdout that has no orientation yet is worse: it
    // turns the stream wide and silences every narrow line the rest of the game prints. So the
    // wide stream is used only where stdout already is wide; everywhere else the line goes out
    // as UTF-8 through the narrow stream.
    if (std::fwide(stdout, 0) > 0) {
        std::wcout << line << std::endl;
        if (std::wcout) return;
        std::wcout.clear();  // e.g. a character the C locale cannot encode; try the bytes instead
    }
    std::cout << mci::WideToUtf8Replacing(line) << std::endl;
}
