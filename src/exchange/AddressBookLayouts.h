#pragma once
// Address books saved as CSV by two mail clients name their columns with
// their own captions and split the company address over four columns. The
// conversions give recognised columns the captions of the target record's
// fields and merge the address parts into one address column, so that the
// column matching then takes them like any other file's columns.
#include <QString>

class TParamL;

namespace platform {
class StringGrid;
}

enum class AddressBookLayout { Outlook, Foxmail };

// Rewrites the buffer's header (row 0) and address column in place for the
// import kind (2 cards, 4 staff, 6 local information; any other kind changes
// no header). A file of neither layout passes through unchanged.
void ConvertAddressBook(platform::StringGrid& buffer, const TParamL& params, int kind,
                        AddressBookLayout layout);
