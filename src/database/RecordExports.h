#pragma once
// Fixed headers and words of the record-side lists.

// Header of the two category lists "Rec.lst" and "Thjl.lst".
inline constexpr const char16_t* kRecordKindHeader = u"分组名称,分组标识,分组层次,序号,录音状态";
inline constexpr const char16_t* kVoiceRecordHeader =
    u"序号,录音状态,姓名,电话号码,电话时间,录音时间,录音时长,录音文件名,备注";
inline constexpr const char16_t* kLeaveWordHeader =
    u"序号,标题,录音时间,录音时长,录音文件名,本地录音状态";
inline constexpr const char16_t* kCallRecordHeader =
    u"序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件";

// The word written for a call direction cell ("0" answered, "1" dialled,
// "2" missed) in the record view's lists: any other cell, a null one too,
// reads as missed.
const char16_t* CallDirectionWord(const char* cell);
// The same in the recording picker, where any other cell gives no word.
const char16_t* PickerDirectionWord(const char* cell);
