/*
 * Names the 16-bit BIFF8 record types that the workbook code reads, writes and decrypts, plus the
 * BOF types of earlier versions.
 */
#pragma once
// The numbers of the BIFF8 records our workbook reader and writer use.
#include <cstdint>

namespace platform::biff {

inline constexpr uint16_t kBof = 0x0809;
inline constexpr uint16_t kEof = 0x000A;
inline constexpr uint16_t kContinue = 0x003C;
// DecryptWorkbookStream decrypts the data of each record after this one, and leaves this record,
// like BOF, in the clear.
inline constexpr uint16_t kFilePass = 0x002F;
inline constexpr uint16_t kCodepage = 0x0042;
inline constexpr uint16_t kDateMode = 0x0022;
inline constexpr uint16_t kWindow1 = 0x003D;
inline constexpr uint16_t kWindow2 = 0x023E;
inline constexpr uint16_t kFont = 0x0031;
inline constexpr uint16_t kFormat = 0x041E;
inline constexpr uint16_t kXf = 0x00E0;
inline constexpr uint16_t kStyle = 0x0293;
// DecryptWorkbookStream keeps this record's first four data bytes in the clear.
inline constexpr uint16_t kBoundSheet = 0x0085;
inline constexpr uint16_t kSst = 0x00FC;
inline constexpr uint16_t kExtSst = 0x00FF;
inline constexpr uint16_t kDimensions = 0x0200;
inline constexpr uint16_t kLabelSst = 0x00FD;
inline constexpr uint16_t kLabel = 0x0204;
inline constexpr uint16_t kRString = 0x00D6;
inline constexpr uint16_t kNumber = 0x0203;
inline constexpr uint16_t kRk = 0x027E;
inline constexpr uint16_t kMulRk = 0x00BD;
inline constexpr uint16_t kBoolErr = 0x0205;
inline constexpr uint16_t kFormula = 0x0006;
inline constexpr uint16_t kString = 0x0207;
// The BOF records of the versions before BIFF5.
inline constexpr uint16_t kOldBofs[] = {0x0009, 0x0209, 0x0409};

}  // namespace platform::biff
