/*
 * Lists the captions of each card-side record type in the order of that type's list lines, which
 * CaptionHeader then joins into a file header. The order follows the export layouts, not the
 * RecordLayout tables. So Ring and STAFF's IconId are omitted, and BUSINESSCARD puts Address
 * before PostCode.
 */
#include "database/CaptionHeaders.h"

QStringList ListCaptions(const CARDGROUP& c) {
    return {c.CardGroupName, c.CardGroupId, c.Level, c.Order, c.Stat};
}

// Same 23 columns and order as kCardLayout in the card exports.
QStringList ListCaptions(const BUSINESSCARD& c) {
    return {c.IconId,    c.Name,          c.Title, c.Company,    c.Department, c.Mobile1,
            c.Mobile2,   c.PhoneAreaCode, c.Phone, c.Extension1, c.Extension2, c.AnotherPhone,
            c.HomePhone, c.Fax,           c.Email, c.Address,    c.PostCode,   c.PinYin,
            c.ReMark,    c.CardGroupId,   c.Id,    c.Order,      c.Stat};
}

QStringList ListCaptions(const DEPARTMENT& c) {
    return {c.DepName,  c.Leader,       c.PhoneAreaCode, c.Phone, c.Fax,   c.Business, c.Address,
            c.Postcode, c.Anotherphone, c.ParentDepId,   c.DepId, c.Level, c.Order,    c.Stat};
}

// Starts at Name, matching kStaffLayout, which has no SC_IconId column.
QStringList ListCaptions(const STAFF& c) {
    return {c.Name,       c.Title,  c.Mobile1,   c.Mobile2, c.Areacode, c.Phone1,   c.Extension1,
            c.Extension2, c.Phone2, c.HomePhone, c.Fax,     c.Email,    c.Business, c.PinYin,
            c.ReMark,     c.DepId,  c.Id,        c.Order,   c.Stat};
}

QStringList ListCaptions(const RESGROUP& c) {
    return {c.ResourceName, c.ResourceId, c.Level, c.Order, c.Stat};
}

QStringList ListCaptions(const RESMEMBER& c) {
    return {c.Title,   c.Contact,  c.Mobile,     c.Phone, c.AnotherPhone, c.Fax, c.URL,
            c.Address, c.PostCode, c.ResourceId, c.Id,    c.Order,        c.Stat};
}
