/*
 * Plain all-text row structs are paired, through specialisations of RecordLayout, with constexpr
 * tables of FieldDescriptor entries that hold a pointer to member plus an optional caption key,
 * default caption and column name. Generic code reaches a field only through `record.*f.field`, so
 * the order of a table, not the declaration order of its struct, decides the order in which
 * FieldTexts and any other table walk see the fields. FieldCount takes its value from the table
 * length, so a struct member added without a table entry is left out of every such walk.
 * DefaultCaptions and FieldTexts need a RecordLayout specialisation for their R; for a type
 * without one, the primary template is declared but never defined, and the code does not compile.
 */
#pragma once
// The plain records the program moves rows in (every field a text), and for
// each record type one descriptor table: its fields in order, the settings
// key of each field's caption, the default caption and the database column.
// Code that handles every field walks the table instead of naming fields.
#include <QString>
#include <QStringList>
#include <iterator>

// Card group row; its table gives each member a Grp_ column in the same order as the members are
// declared.
struct CARDGROUP {
    QString CardGroupName, CardGroupId, Level, Order, Stat;
};

// Business card row of 24 fields. CardGroupId is stored in Grp_Id, the same column that holds
// CARDGROUP::CardGroupId, and that column ties a card to its group.
struct BUSINESSCARD {
    QString IconId, Name, Title, Company, Department, Mobile1, Mobile2, PhoneAreaCode, Phone,
        Extension1, Extension2, AnotherPhone, HomePhone, Fax, Email, PostCode, Address, Ring,
        PinYin, ReMark, CardGroupId, Id, Order, Stat;
};

// Department row of 14 fields, matching kDepartmentColumns in the card exports. ParentDepId is
// stored in PDep_Id, and the sub-department export matches that column against a parent's Dep_Id.
struct DEPARTMENT {
    QString DepName, Leader, PhoneAreaCode, Phone, Fax, Business, Address, Postcode, Anotherphone,
        ParentDepId, DepId, Level, Order, Stat;
};

// Staff row of 21 fields. DepId is stored in Dep_Id, the column that also holds DEPARTMENT::DepId,
// so a staff row points at its department by that value.
struct STAFF {
    QString IconId, Name, Title, Mobile1, Mobile2, Areacode, Phone1, Extension1, Extension2, Phone2,
        HomePhone, Fax, Email, Business, Ring, PinYin, ReMark, DepId, Id, Order, Stat;
};

// Resource group row; ResourceId is stored in RGrp_Id.
struct RESGROUP {
    QString ResourceName, ResourceId, Level, Order, Stat;
};

// Resource entry row of 13 fields. ResourceId shares the RGrp_Id column with RESGROUP, which ties
// an entry to its group, and Title is stored in LR_Name.
struct RESMEMBER {
    QString Title, Contact, Mobile, Phone, AnotherPhone, Fax, URL, Address, PostCode, ResourceId,
        Id, Order, Stat;
};

// Recording group row. Its table gives captions but no columns.
struct RECGROUP {
    QString Name, Id, Level, Order, Stat;
};

// Recording row of 9 fields. Its table names only the members, so its FieldCount is 9 and
// DefaultCaptions leaves every field empty.
struct RECMEMBER {
    QString Id, Dir, Name, Phone, CallDate, RecDate, RecSeconds, RecFile, Note;
};

// Local recording row of 6 fields. Like RECMEMBER, it has no captions and no columns.
struct LOCALREC {
    QString Id, Title, RecDate, RecSeconds, RecFile, State;
};

// Call-record group row. Its table gives captions but no columns.
struct THJLGROUP {
    QString THJLName, THJLId, Level, Order, Stat;
};

// Call-record row of 8 fields, with neither captions nor columns.
struct THJLMEMBER {
    QString Id, Dir, Name, Phone, CallDate, CallSeconds, RecFile, Stat;
};

// Imported address-book row of 29 fields. Its table gives captions from its own settings section
// but no database columns.
struct ABOUTLOOK {
    QString OwnerName, FamilyName, OtherName, Name, PrivateName, Email, HomeStreet, HomeTown,
        HomePostCode, HomeProvince, HomeContry, HomePhone, HomeFax, Mobile, OwnerWeb, CompanyStreet,
        CompanyTown, CompanyPostCode, CompanyProvince, CompanyContry, Web, Phone, Fax, Pager,
        Company, Title, Department, Office, Note;
};

// Second imported address-book row, of 32 fields. It likewise has captions and no columns.
struct ABFOXMAIL {
    QString Name, Email, Mobile, Pager, OICQ, ICQ, OwnerWeb, Sex, Birthday, Taste, HomeContry,
        HomeProvince, HomeTown, HomePostCode, HomeStreet, HomePhone, HomePhone2, HomeFax, Company,
        CompanyContry, CompanyProvince, CompanyTown, CompanyPostCode, CompanyStreet, Web, Title,
        Department, Phone, Phone2, Fax, Note, foxaddrID;
};

// One field of a record type. A field without a caption key has no caption
// and never heads a column; a field without a column is not stored in a table.
template <class R>
struct FieldDescriptor {
    // DefaultCaptions writes through this pointer and FieldTexts reads through it, so one table
    // serves both directions for the same member.
    QString R::*field;
    const char* key;      // settings key of the caption, or nullptr
    // DefaultCaptions converts this text with QString::fromUtf8 and skips a nullptr, so a field
    // without a caption keeps the empty QString of a default-constructed record.
    const char* caption;  // default caption (UTF-8), or nullptr
    const char* column;   // database column, or nullptr
};

// Specialised for every record type: `section` is the caption section of the
// settings file (nullptr when the captions are not stored) and `fields` the
// descriptor table in field order.
template <class R>
struct RecordLayout;

// Every CARDGROUP field has a key, a caption and a column, listed in member order.
template <>
struct RecordLayout<CARDGROUP> {
    static constexpr const char* section = "CardGroup Label";
    // A static constexpr data member is implicitly inline (C++17), so this header can be included
    // by several files without a separate out-of-line definition of the table.
    static constexpr FieldDescriptor<CARDGROUP> fields[] = {
        {&CARDGROUP::CardGroupName, "CardGroupName", "分组名称", "Grp_Name"},
        {&CARDGROUP::CardGroupId, "CardGroupId", "分组标识", "Grp_Id"},
        {&CARDGROUP::Level, "Level", "分组层次", "Grp_Level"},
        {&CARDGROUP::Order, "Order", "序号", "Grp_Order"},
        {&CARDGROUP::Stat, "Stat", "状态", "Grp_Status"},
    };
};

// This table follows the member order, so PostCode comes before Address and Ring is present. The
// card list lines and ListCaptions put Address first and omit Ring, so FieldTexts on a
// BUSINESSCARD cannot stand in for those lists.
template <>
struct RecordLayout<BUSINESSCARD> {
    static constexpr const char* section = "BusinessCard Label";
    // Ring is the one BUSINESSCARD entry without a key or caption, so DefaultCaptions fills 23 of
    // the 24 fields.
    static constexpr FieldDescriptor<BUSINESSCARD> fields[] = {
        {&BUSINESSCARD::IconId, "IconId", "图标标识", "BC_IconId"},
        {&BUSINESSCARD::Name, "Name", "姓名", "BC_Name"},
        {&BUSINESSCARD::Title, "Title", "职务", "BC_Title"},
        {&BUSINESSCARD::Company, "Company", "单位", "BC_Company"},
        {&BUSINESSCARD::Department, "Department", "部门", "BC_Dep"},
        {&BUSINESSCARD::Mobile1, "Mobile1", "手机", "BC_Mobile"},
        {&BUSINESSCARD::Mobile2, "Mobile2", "手机2", "BC_Mobile2"},
        {&BUSINESSCARD::PhoneAreaCode, "PhoneAreaCode", "电话区号", "BC_PhoneAreaCode"},
        {&BUSINESSCARD::Phone, "Phone", "办公电话", "BC_Phone"},
        {&BUSINESSCARD::Extension1, "Extension1", "电话分机", "BC_Extension"},
        {&BUSINESSCARD::Extension2, "Extension2", "分机2", "BC_Extension2"},
        {&BUSINESSCARD::AnotherPhone, "AnotherPhone", "其他电话", "BC_AnotherPhone"},
        {&BUSINESSCARD::HomePhone, "HomePhone", "宅电", "BC_HomePhone"},
        {&BUSINESSCARD::Fax, "Fax", "传真", "BC_Fax"},
        {&BUSINESSCARD::Email, "Email", "电子邮件", "BC_Email"},
        {&BUSINESSCARD::PostCode, "PostCode", "邮政编码", "BC_PostCode"},
        {&BUSINESSCARD::Address, "Address", "地址", "BC_Address"},
        {&BUSINESSCARD::Ring, nullptr, nullptr, "BC_Ring"},
        {&BUSINESSCARD::PinYin, "PinYin", "姓名拼音缩写", "BC_Abbreviate"},
        {&BUSINESSCARD::ReMark, "ReMark", "备注", "BC_Note"},
        {&BUSINESSCARD::CardGroupId, "CardGroupId", "分组标识", "Grp_Id"},
        {&BUSINESSCARD::Id, "Id", "标识", "BC_Id"},
        {&BUSINESSCARD::Order, "Order", "序号", "BC_Order"},
        {&BUSINESSCARD::Stat, "Stat", "状态", "BC_Status"},
    };
};

// Every DEPARTMENT field has a caption and a column. FieldTexts therefore gives 14 texts, the same
// count as the Department columns that the exports require.
template <>
struct RecordLayout<DEPARTMENT> {
    static constexpr const char* section = "Department Label";
    // The Dep_Level column is what the sub-department query tests against 0 to tell top-level rows
    // from children.
    static constexpr FieldDescriptor<DEPARTMENT> fields[] = {
        {&DEPARTMENT::DepName, "DepName", "部门名称", "Dep_Name"},
        {&DEPARTMENT::Leader, "Leader", "部门领导", "Dep_Leader"},
        {&DEPARTMENT::PhoneAreaCode, "PhoneAreaCode", "电话区号", "Dep_PhoneAreaCode"},
        {&DEPARTMENT::Phone, "Phone", "电话", "Dep_Phone"},
        {&DEPARTMENT::Fax, "Fax", "传真", "Dep_Fax"},
        {&DEPARTMENT::Business, "Business", "主要业务", "Dep_Business"},
        {&DEPARTMENT::Address, "Address", "地址", "Dep_Address"},
        {&DEPARTMENT::Postcode, "Postcode", "邮政编码", "Dep_PostCode"},
        {&DEPARTMENT::Anotherphone, "Anotherphone", "其他电话", "Dep_Anotherphone"},
        {&DEPARTMENT::ParentDepId, "ParentDepId", "父部门ID", "PDep_Id"},
        {&DEPARTMENT::DepId, "DepId", "标识", "Dep_Id"},
        {&DEPARTMENT::Level, "Level", "部门层次", "Dep_Level"},
        {&DEPARTMENT::Order, "Order", "序号", "Dep_Order"},
        {&DEPARTMENT::Stat, "Stat", "状态", "Dep_Status"},
    };
};

// IconId and Ring are stored (SC_IconId, SC_Ring) but have no caption key, so DefaultCaptions
// fills 19 of the 21 fields. Those 19 are the fields that ListCaptions and the staff list lines
// carry.
template <>
struct RecordLayout<STAFF> {
    static constexpr const char* section = "StaffCard Label";
    // The status column here is SC_Stat, while the other tables in this header name it with a
    // _Status suffix.
    static constexpr FieldDescriptor<STAFF> fields[] = {
        {&STAFF::IconId, nullptr, nullptr, "SC_IconId"},
        {&STAFF::Name, "Name", "姓名", "SC_Name"},
        {&STAFF::Title, "Title", "职务", "SC_Title"},
        {&STAFF::Mobile1, "Mobile1", "手机", "SC_Mobile"},
        {&STAFF::Mobile2, "Mobile2", "手机2", "SC_Mobile2"},
        {&STAFF::Areacode, "Areacode", "电话区号", "SC_PhoneAreaCode"},
        {&STAFF::Phone1, "Phone1", "办公电话", "SC_Phone"},
        {&STAFF::Extension1, "Extension1", "电话分机", "SC_Extension"},
        {&STAFF::Extension2, "Extension2", "分机2", "SC_Extension2"},
        {&STAFF::Phone2, "Phone2", "其他电话", "SC_Phone2"},
        {&STAFF::HomePhone, "HomePhone", "宅电", "SC_HomePhone"},
        {&STAFF::Fax, "Fax", "传真", "SC_Fax"},
        {&STAFF::Email, "Email", "电子邮件", "SC_Email"},
        {&STAFF::Business, "Business", "主要业务", "SC_Business"},
        {&STAFF::Ring, nullptr, nullptr, "SC_Ring"},
        {&STAFF::PinYin, "PinYin", "姓名拼音缩写", "SC_Abbreviate"},
        {&STAFF::ReMark, "ReMark", "备注", "SC_Note"},
        {&STAFF::DepId, "DepId", "部门标识", "Dep_Id"},
        {&STAFF::Id, "Id", "标识", "SC_Id"},
        {&STAFF::Order, "Order", "序号", "SC_Order"},
        {&STAFF::Stat, "Stat", "状态", "SC_Stat"},
    };
};

// Five RESGROUP fields, each with a caption and an RGrp_ column.
template <>
struct RecordLayout<RESGROUP> {
    static constexpr const char* section = "ResGroup Label";
    static constexpr FieldDescriptor<RESGROUP> fields[] = {
        {&RESGROUP::ResourceName, "ResourceName", "资讯组名称", "RGrp_Name"},
        {&RESGROUP::ResourceId, "ResourceId", "资讯组标识", "RGrp_Id"},
        {&RESGROUP::Level, "Level", "资讯组层次", "RGrp_Level"},
        {&RESGROUP::Order, "Order", "序号", "RGrp_Order"},
        {&RESGROUP::Stat, "Stat", "状态", "RGrp_Status"},
    };
};

// Thirteen fields, all captioned and stored. This is the count that ExportLocalResources demands
// of its result.
template <>
struct RecordLayout<RESMEMBER> {
    static constexpr const char* section = "ResRecord Label";
    static constexpr FieldDescriptor<RESMEMBER> fields[] = {
        {&RESMEMBER::Title, "Title", "标题", "LR_Name"},
        {&RESMEMBER::Contact, "Contact", "联系人", "LR_Contact"},
        {&RESMEMBER::Mobile, "Mobile", "手机", "LR_Mobile"},
        {&RESMEMBER::Phone, "Phone", "办公电话", "LR_Phone"},
        {&RESMEMBER::AnotherPhone, "AnotherPhone", "其他电话", "LR_AnotherPhone"},
        {&RESMEMBER::Fax, "Fax", "传真", "LR_Fax"},
        {&RESMEMBER::URL, "URL", "网址", "LR_URL"},
        {&RESMEMBER::Address, "Address", "地址", "LR_Address"},
        {&RESMEMBER::PostCode, "PostCode", "邮政编码", "LR_PostCode"},
        {&RESMEMBER::ResourceId, "ResourceId", "资讯组标识", "RGrp_Id"},
        {&RESMEMBER::Id, "Id", "标识", "LR_Id"},
        {&RESMEMBER::Order, "Order", "序号", "LR_Order"},
        {&RESMEMBER::Stat, "Stat", "状态", "LR_Status"},
    };
};

// The captions are read from their section, but every column is nullptr. By the FieldDescriptor
// rule, none of these fields is stored in a table.
template <>
struct RecordLayout<RECGROUP> {
    static constexpr const char* section = "RecordGroup Label";
    static constexpr FieldDescriptor<RECGROUP> fields[] = {
        {&RECGROUP::Name, "Name", "分组名称", nullptr},
        {&RECGROUP::Id, "Id", "分组标识", nullptr},
        {&RECGROUP::Level, "Level", "分组层次", nullptr},
        {&RECGROUP::Order, "Order", "序号", nullptr},
        {&RECGROUP::Stat, "Stat", "状态", nullptr},
    };
};

// With section nullptr and nothing but member pointers, this table still fixes the field order and
// FieldCount for FieldTexts, while DefaultCaptions returns a record of empty strings.
template <>
struct RecordLayout<RECMEMBER> {
    static constexpr const char* section = nullptr;
    static constexpr FieldDescriptor<RECMEMBER> fields[] = {
        {&RECMEMBER::Id, nullptr, nullptr, nullptr},
        {&RECMEMBER::Dir, nullptr, nullptr, nullptr},
        {&RECMEMBER::Name, nullptr, nullptr, nullptr},
        {&RECMEMBER::Phone, nullptr, nullptr, nullptr},
        {&RECMEMBER::CallDate, nullptr, nullptr, nullptr},
        {&RECMEMBER::RecDate, nullptr, nullptr, nullptr},
        {&RECMEMBER::RecSeconds, nullptr, nullptr, nullptr},
        {&RECMEMBER::RecFile, nullptr, nullptr, nullptr},
        {&RECMEMBER::Note, nullptr, nullptr, nullptr},
    };
};

// Same shape as RECMEMBER: six member pointers only, so FieldCount<LOCALREC> is 6.
template <>
struct RecordLayout<LOCALREC> {
    static constexpr const char* section = nullptr;
    static constexpr FieldDescriptor<LOCALREC> fields[] = {
        {&LOCALREC::Id, nullptr, nullptr, nullptr},
        {&LOCALREC::Title, nullptr, nullptr, nullptr},
        {&LOCALREC::RecDate, nullptr, nullptr, nullptr},
        {&LOCALREC::RecSeconds, nullptr, nullptr, nullptr},
        {&LOCALREC::RecFile, nullptr, nullptr, nullptr},
        {&LOCALREC::State, nullptr, nullptr, nullptr},
    };
};

// Captions come from their section, and no column is named, as with RECGROUP.
template <>
struct RecordLayout<THJLGROUP> {
    static constexpr const char* section = "ThjlGroup Label";
    static constexpr FieldDescriptor<THJLGROUP> fields[] = {
        {&THJLGROUP::THJLName, "THJLName", "分组名称", nullptr},
        {&THJLGROUP::THJLId, "THJLId", "分组标识", nullptr},
        {&THJLGROUP::Level, "Level", "分组层次", nullptr},
        {&THJLGROUP::Order, "Order", "序号", nullptr},
        {&THJLGROUP::Stat, "Stat", "状态", nullptr},
    };
};

// Eight member pointers only; FieldTexts of a THJLMEMBER gives its eight texts in this order.
template <>
struct RecordLayout<THJLMEMBER> {
    static constexpr const char* section = nullptr;
    static constexpr FieldDescriptor<THJLMEMBER> fields[] = {
        {&THJLMEMBER::Id, nullptr, nullptr, nullptr},
        {&THJLMEMBER::Dir, nullptr, nullptr, nullptr},
        {&THJLMEMBER::Name, nullptr, nullptr, nullptr},
        {&THJLMEMBER::Phone, nullptr, nullptr, nullptr},
        {&THJLMEMBER::CallDate, nullptr, nullptr, nullptr},
        {&THJLMEMBER::CallSeconds, nullptr, nullptr, nullptr},
        {&THJLMEMBER::RecFile, nullptr, nullptr, nullptr},
        {&THJLMEMBER::Stat, nullptr, nullptr, nullptr},
    };
};

// Twenty-nine captioned fields without columns. FieldTexts gives them in member order, which is
// also the order of this table.
template <>
struct RecordLayout<ABOUTLOOK> {
    static constexpr const char* section = "Outlook Label";
    static constexpr FieldDescriptor<ABOUTLOOK> fields[] = {
        {&ABOUTLOOK::OwnerName, "OwnerName", "名", nullptr},
        {&ABOUTLOOK::FamilyName, "FamilyName", "姓", nullptr},
        {&ABOUTLOOK::OtherName, "OtherName", "中间名", nullptr},
        {&ABOUTLOOK::Name, "Name", "姓名", nullptr},
        {&ABOUTLOOK::PrivateName, "PrivateName", "昵称", nullptr},
        {&ABOUTLOOK::Email, "Email", "电子邮件地址", nullptr},
        {&ABOUTLOOK::HomeStreet, "HomeStreet", "住宅所在街道", nullptr},
        {&ABOUTLOOK::HomeTown, "HomeTown", "住宅所在城市", nullptr},
        {&ABOUTLOOK::HomePostCode, "HomePostCode", "住宅所在地的邮政编码", nullptr},
        {&ABOUTLOOK::HomeProvince, "HomeProvince", "住宅所在省/自治区", nullptr},
        {&ABOUTLOOK::HomeContry, "HomeContry", "住宅所在国家/地区", nullptr},
        {&ABOUTLOOK::HomePhone, "HomePhone", "住宅电话", nullptr},
        {&ABOUTLOOK::HomeFax, "HomeFax", "住宅传真", nullptr},
        {&ABOUTLOOK::Mobile, "Mobile", "移动电话", nullptr},
        {&ABOUTLOOK::OwnerWeb, "OwnerWeb", "个人网页", nullptr},
        {&ABOUTLOOK::CompanyStreet, "CompanyStreet", "公司所在街道", nullptr},
        {&ABOUTLOOK::CompanyTown, "CompanyTown", "公司所在城市", nullptr},
        {&ABOUTLOOK::CompanyPostCode, "CompanyPostCode", "公司所在地的邮政编码", nullptr},
        {&ABOUTLOOK::CompanyProvince, "CompanyProvince", "公司所在省/自治区", nullptr},
        {&ABOUTLOOK::CompanyContry, "CompanyContry", "公司所在国家/地区", nullptr},
        {&ABOUTLOOK::Web, "Web", "业务网页", nullptr},
        {&ABOUTLOOK::Phone, "Phone", "业务电话", nullptr},
        {&ABOUTLOOK::Fax, "Fax", "业务传真", nullptr},
        {&ABOUTLOOK::Pager, "Pager", "寻呼机", nullptr},
        {&ABOUTLOOK::Company, "Company", "公司", nullptr},
        {&ABOUTLOOK::Title, "Title", "", nullptr},
        {&ABOUTLOOK::Department, "Department", "部门", nullptr},
        {&ABOUTLOOK::Office, "Office", "办公地点", nullptr},
        {&ABOUTLOOK::Note, "Note", "附注", nullptr},
    };
};

// Thirty-two captioned fields without columns, in member order, ending with foxaddrID.
template <>
struct RecordLayout<ABFOXMAIL> {
    static constexpr const char* section = "Foxmail Label";
    static constexpr FieldDescriptor<ABFOXMAIL> fields[] = {
        {&ABFOXMAIL::Name, "Name", "姓名", nullptr},
        {&ABFOXMAIL::Email, "Email", "电子邮件地址", nullptr},
        {&ABFOXMAIL::Mobile, "Mobile", "手机", nullptr},
        {&ABFOXMAIL::Pager, "Pager", "传呼机", nullptr},
        {&ABFOXMAIL::OICQ, "OICQ", "OICQ", nullptr},
        {&ABFOXMAIL::ICQ, "ICQ", "ICQ", nullptr},
        {&ABFOXMAIL::OwnerWeb, "OwnerWeb", "个人主页", nullptr},
        {&ABFOXMAIL::Sex, "Sex", "性别", nullptr},
        {&ABFOXMAIL::Birthday, "Birthday", "生日", nullptr},
        {&ABFOXMAIL::Taste, "Taste", "爱好", nullptr},
        {&ABFOXMAIL::HomeContry, "HomeContry", "家庭所在国家", nullptr},
        {&ABFOXMAIL::HomeProvince, "HomeProvince", "家庭所在省", nullptr},
        {&ABFOXMAIL::HomeTown, "HomeTown", "家庭所在市", nullptr},
        {&ABFOXMAIL::HomePostCode, "HomePostCode", "家庭所在地邮政编码", nullptr},
        {&ABFOXMAIL::HomeStreet, "HomeStreet", "家庭所在街道", nullptr},
        {&ABFOXMAIL::HomePhone, "HomePhone", "家庭电话1", nullptr},
        {&ABFOXMAIL::HomePhone2, "HomePhone2", "家庭电话2", nullptr},
        {&ABFOXMAIL::HomeFax, "HomeFax", "家庭传真", nullptr},
        {&ABFOXMAIL::Company, "Company", "公司", nullptr},
        {&ABFOXMAIL::CompanyContry, "CompanyContry", "公司所在国家", nullptr},
        {&ABFOXMAIL::CompanyProvince, "CompanyProvince", "公司所在省", nullptr},
        {&ABFOXMAIL::CompanyTown, "CompanyTown", "公司所在市", nullptr},
        {&ABFOXMAIL::CompanyPostCode, "CompanyPostCode", "公司所在地邮政编码", nullptr},
        {&ABFOXMAIL::CompanyStreet, "CompanyStreet", "公司所在街道", nullptr},
        {&ABFOXMAIL::Web, "Web", "公司网页", nullptr},
        {&ABFOXMAIL::Title, "Title", "职位", nullptr},
        {&ABFOXMAIL::Department, "Department", "部门", nullptr},
        {&ABFOXMAIL::Phone, "Phone", "办公电话1", nullptr},
        {&ABFOXMAIL::Phone2, "Phone2", "办公电话2", nullptr},
        {&ABFOXMAIL::Fax, "Fax", "公司传真", nullptr},
        {&ABFOXMAIL::Note, "Note", "附注", nullptr},
        {&ABFOXMAIL::foxaddrID, "foxaddrID", "Foxmail地址标识", nullptr},
    };
};

// Computed at compile time from the length of the table: for example 24 for BUSINESSCARD, 5 for
// CARDGROUP and 32 for ABFOXMAIL.
template <class R>
constexpr int FieldCount = static_cast<int>(std::size(RecordLayout<R>::fields));

// A record whose fields hold the default captions.
template <class R>
R DefaultCaptions() {
    // A default-constructed record, so every field that the loop skips stays an empty QString.
    R record;
    // Walks in table order and writes only the captioned fields. For STAFF, 19 of the 21 fields
    // get a caption, while IconId and Ring stay empty.
    for (const auto& f : RecordLayout<R>::fields)
        if (f.caption) record.*f.field = QString::fromUtf8(f.caption);
    return record;
}

// The fields of a record in field order.
template <class R>
QStringList FieldTexts(const R& record) {
    QStringList texts;
    // Reserves exactly the final size, because the loop appends one text per descriptor.
    texts.reserve(FieldCount<R>);
    // Appends captioned and uncaptioned fields alike, so the list length always equals
    // FieldCount<R>. For a BUSINESSCARD that is 24 entries including Ring, against the 23 of
    // ListCaptions.
    for (const auto& f : RecordLayout<R>::fields) texts.append(record.*f.field);
    return texts;
}
