#pragma once
// Caption headers of the card-side lists: the captions of a record type, in
// the order of that type's list lines, joined by single commas without
// blanks or quotes. They head the card-side cache files and are the headers
// in which other modules look a column up by its caption.
#include <QString>
#include <QStringList>

#include "core/RecordTypes.h"

QStringList ListCaptions(const CARDGROUP& captions);
// 23 captions: Address before PostCode, Ring has none.
QStringList ListCaptions(const BUSINESSCARD& captions);
QStringList ListCaptions(const DEPARTMENT& captions);
// 19 captions: IconId and Ring have none.
QStringList ListCaptions(const STAFF& captions);
QStringList ListCaptions(const RESGROUP& captions);
QStringList ListCaptions(const RESMEMBER& captions);

template <class Record>
QString CaptionHeader(const Record& captions) {
    return ListCaptions(captions).join(u',');
}

// The fixed header of the staff files. Its twelfth caption carries a blank
// and two tabs before it, which the comma-text reader skips.
inline constexpr const char16_t* kStaffFileHeader =
    u"姓名,职务,手机,手机2,区号,办公电话,电话分机,分机2,其他电话,宅电,传真, \t\t"
    u"电子邮件,主要业务,姓名拼音缩写,备注,部门标识,标识,序列号,状态";
