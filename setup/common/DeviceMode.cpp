#include "setup/common/DeviceMode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using winsim::BYTE;

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::vector<BYTE>& block) : block_(block) {}

    void Text(const char* text, std::size_t width)  // zero-filled, always terminated
    {
        const std::size_t length = std::min(std::strlen(text), width - 1);
        std::memcpy(block_.data() + at_, text, length);
        at_ += width;
    }
    void Word(unsigned value)
    {
        block_[at_++] = static_cast<BYTE>(value);
        block_[at_++] = static_cast<BYTE>(value >> 8);
    }
    void Dword(std::uint32_t value)
    {
        Word(value & 0xFFFF);
        Word(value >> 16);
    }

private:
    std::vector<BYTE>& block_;
    std::size_t at_ = 0;
};

// DEVMODEA fields the printer keeps: orientation, paper length and width,
// scale, copies, print quality, colour, form name, log pixels, display frequency.
constexpr std::uint32_t kFields = 0x430D1D;
// The driver's signature: 'KELT' as a multi-character constant, K highest.
constexpr std::uint32_t kDriverSignature = 0x4B454C54;

}  // namespace

std::vector<BYTE> BuildDeviceMode(const ModelInfo& model)
{
    std::vector<BYTE> block(kDeviceModeSize, 0);
    LittleEndianWriter out(block);
    out.Text(model.printerName, 32);  // dmDeviceName
    out.Word(0x400);                  // dmSpecVersion
    out.Word(0x500);                  // dmDriverVersion
    out.Word(kPublicDeviceModeSize);  // dmSize
    out.Word(kPrivateDeviceModeSize); // dmDriverExtra
    out.Dword(kFields);
    out.Word(1);                                         // dmOrientation: portrait
    out.Word(0);                                         // dmPaperSize
    out.Word(static_cast<unsigned>(model.formHeight / 100));  // dmPaperLength, tenths of a millimetre
    out.Word(static_cast<unsigned>(model.formWidth / 100));   // dmPaperWidth
    out.Word(100);                                       // dmScale
    out.Word(1);                                         // dmCopies
    out.Word(0);                                         // dmDefaultSource
    out.Word(static_cast<std::uint16_t>(-4));            // dmPrintQuality: high
    out.Word(2);                                         // dmColor: colour
    out.Word(1);                                         // dmDuplex: simplex
    out.Word(0);                                         // dmYResolution
    out.Word(0);                                         // dmTTOption
    out.Word(0);                                         // dmCollate
    out.Text(model.formName, 32);                        // dmFormName
    out.Word(5);                                         // dmLogPixels
    out.Dword(0);                                        // dmBitsPerPel
    out.Dword(0);                                        // dmPelsWidth
    out.Dword(0);                                        // dmPelsHeight
    out.Dword(0);                                        // dmDisplayFlags
    out.Dword(0x026203E8);                               // dmDisplayFrequency
    out.Dword(1);                                        // dmICMMethod
    out.Dword(1);                                        // dmICMIntent
    out.Dword(1);                                        // dmMediaType
    out.Dword(3);                                        // dmDitherType
    out.Dword(0);                                        // dmReserved1
    out.Dword(0);                                        // dmReserved2

    out.Dword(kDriverSignature);
    out.Dword(4103);
    out.Dword(1);
    for (unsigned value : {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0})
        out.Word(value);
    return block;
}
