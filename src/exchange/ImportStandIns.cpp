// Stand-ins for the per-kind imports, which come with the address-book
// layouts and the storing step and replace this file. Until then a chosen
// file is read into the buffer table and nothing is stored.
#include "exchange/UnitImport.h"

bool TfrmImport::ImportCards(const QString& fileName) {
    LoadFile(fileName);
    return false;
}

bool TfrmImport::ImportStaff(const QString& fileName) {
    LoadFile(fileName);
    return false;
}

bool TfrmImport::ImportResources(const QString& fileName) {
    LoadFile(fileName);
    return false;
}
