#!/usr/bin/env python3
"""Generates src/database/PinyinTables.cpp, the three pinyin tables.

Source: the readings of the Unihan database as Debian's package unicode-data
ships them (/usr/share/unicode/Unihan_Readings.txt.bz2). A character's
readings are those of present-day usage (kMandarin, kXHC1983, kTGHZ2013,
kHanyuPinlu); the historical readings of kHanyuPinyin are left out, since with
first-match lookup they would give common characters archaic initials.

Usage: tools/gen_pinyin_tables.py [Unihan_Readings.txt(.bz2)] > src/database/PinyinTables.cpp
Only Python 3's standard library is needed; the build itself never runs this.
"""
import bz2
import sys
import unicodedata

MODERN_FIELDS = ("kMandarin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu")

# Characters used as family names. Their reading as a name is the only
# reading they have, or the one given in NAME_READINGS below.
FAMILY_NAMES = (
    "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜戚谢邹喻柏水窦章"
    "云苏潘葛奚范彭郎鲁韦昌马苗凤花方俞任袁柳酆鲍史唐费廉岑薛雷贺倪汤滕殷罗毕郝邬安常"
    "乐于时傅皮卞齐康伍余元卜顾孟平黄和穆萧尹姚邵湛汪祁毛禹狄米贝明臧计伏成戴谈宋茅庞"
    "熊纪舒屈项祝董梁杜阮蓝闵席季麻强贾路娄危江童颜郭梅盛林刁钟徐邱骆高夏蔡田樊胡凌霍"
    "虞万支柯昝管卢莫经房裘缪干解应宗丁宣贲邓郁单杭洪包诸左石崔吉钮龚程嵇邢滑裴陆荣翁"
    "荀羊於惠甄曲家封芮羿储靳汲邴糜松井段富巫乌焦巴弓牧隗山谷车侯宓蓬全郗班仰秋仲伊宫"
    "宁仇栾暴甘钭厉戎祖武符刘景詹束龙叶幸司韶郜黎蓟薄印宿白怀蒲邰从鄂索咸籍赖卓蔺屠蒙"
    "池乔阴胥能苍双闻莘党翟谭贡劳逄姬申扶堵冉宰郦雍璩桑桂濮牛寿通边扈燕冀郏浦尚农温别"
    "庄晏柴瞿阎充慕连茹习宦艾鱼容向古易慎戈廖庾终暨居衡步都耿满弘匡国文寇广禄阙东欧殳"
    "沃利蔚越夔隆师巩厍聂晁勾敖融冷訾辛阚那简饶空曾毋沙乜养鞠须丰巢关蒯相查后荆红游竺"
    "权逯盖益桓公俟上官阳侯赫皇甫尉迟澹台冶政淳太叔孙轩辕令狐离宇长容鲜闾丘徒亓仉督子"
    "颛端木漆雕正壤驷良拓跋夹晋楚闫法汝鄢涂钦百里南门呼延归海舌微生岳帅缑亢况有琴西商"
    "牟佘佴伯赏墨哈谯笪年爱佟第五言福覃区朴付邝冼麦粟练揭占仝银代户植谌但冒邸粘隋蒿阿"
    "母买"
)

# The reading as a family name of characters that have several readings.
NAME_READINGS = {
    "冯": "feng", "沈": "shen", "陶": "tao", "汤": "tang", "乐": "yue", "和": "he",
    "盛": "sheng", "缪": "miao", "解": "xie", "单": "shan", "仇": "qiu", "叶": "ye",
    "翟": "zhai", "瞿": "qu", "曾": "zeng", "查": "zha", "长": "zhang", "区": "ou",
    "朴": "piao", "盖": "ge", "覃": "qin", "贲": "ben", "宓": "mi", "万": "wan",
    "尉": "wei", "澹": "tan", "台": "tai", "俟": "qi", "那": "na",
    "藏": "zang", "种": "chong", "繁": "po", "谌": "chen", "阿": "a", "车": "che",
    "柏": "bai", "任": "ren", "华": "hua", "燕": "yan", "宿": "su", "秘": "bi",
    "尚": "shang", "洗": "xian", "冼": "xian", "阚": "kan", "句": "gou", "莘": "shen",
    "员": "yun", "召": "shao", "隗": "wei", "郇": "huan", "薄": "bo", "过": "guo",
    "黑": "he", "便": "pian", "祭": "zhai", "费": "fei", "姓": "xing",
    "褚": "chu", "俞": "yu", "殷": "yin", "齐": "qi", "卜": "bu", "蓝": "lan",
    "强": "qiang", "贾": "jia", "莫": "mo", "丁": "ding", "石": "shi", "陆": "lu",
    "於": "yu", "家": "jia", "糜": "mi", "谷": "gu", "暴": "bao", "钭": "tou",
    "艾": "ai", "都": "du", "广": "guang", "蔚": "yu", "乜": "nie", "红": "hong",
    "拓": "tuo", "夹": "jia", "南": "nan", "牟": "mou", "佴": "nai", "伯": "bo",
    "冒": "mao", "粘": "nian",
}


def strip_tone(reading):
    text = unicodedata.normalize("NFD", reading)
    return "".join(c for c in text if unicodedata.category(c) != "Mn").lower()


def field_readings(field, value):
    if field == "kMandarin":
        return value.split()
    if field == "kHanyuPinlu":
        return [item.split("(")[0] for item in value.split()]
    # kXHC1983, kTGHZ2013: "location:reading" items
    return [item.split(":")[1] for item in value.split()]


def load_readings(path):
    opener = bz2.open if path.endswith(".bz2") else open
    readings = {}
    with opener(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t")
            if field not in MODERN_FIELDS:
                continue
            char = chr(int(code[2:], 16))
            for reading in field_readings(field, value):
                readings.setdefault(char, set()).add(strip_tone(reading))
    return readings


def gbk_characters(is_wanted):
    """Every two-byte GBK code whose character passes is_wanted, in code order."""
    codes = []
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            raw = bytes([lead, trail])
            try:
                char = raw.decode("gbk")
            except UnicodeDecodeError:
                continue
            if len(char) == 1 and is_wanted(raw, char):
                codes.append((raw, char))
    return codes


def is_gb2312_hanzi(raw):
    return 0xB0 <= raw[0] <= 0xF7 and raw[1] >= 0xA1


def lists_by_reading(codes, readings):
    lists = {}
    for raw, char in codes:
        for reading in readings[char]:
            lists.setdefault(reading, []).append(raw)
    return sorted(lists.items())


def name_table(readings):
    entries = []
    seen = set()
    for char in FAMILY_NAMES:
        if char in seen:
            continue
        seen.add(char)
        raw = char.encode("gbk")
        if not is_gb2312_hanzi(raw):
            sys.exit(f"family name {char} lies outside GB2312")
        known = readings.get(char, set())
        reading = NAME_READINGS.get(char)
        if reading is None:
            if len(known) != 1:
                sys.exit(f"family name {char} needs its name reading: {sorted(known)}")
            reading = next(iter(known))
        elif reading not in known:
            sys.exit(f"name reading {reading} of {char} is not among {sorted(known)}")
        entries.append((raw, reading.upper()))
    entries.sort()
    return entries


def c_bytes(raw):
    return "".join(f"\\x{b:02X}" for b in raw)


def emit_lists(out, name, lists, upper):
    out.append(f"extern const int {name}Count = {len(lists)};")
    out.append(f"extern const char {name}[] =")
    for reading, codes in lists:
        text = reading.upper() if upper else reading
        out.append(f'    "{text}" "\\0"')
        for start in range(0, len(codes), 16):
            out.append('    "' + "".join(c_bytes(raw) for raw in codes[start:start + 16]) + '"')
        out.append('    "\\0"')
    out.append("    ;")
    total = sum(len(codes) for _, codes in lists)
    return total


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Unihan_Readings.txt.bz2"
    readings = load_readings(path)
    all_codes = gbk_characters(lambda raw, char: char in readings)
    gb2312 = [(raw, char) for raw, char in all_codes if is_gb2312_hanzi(raw)]
    names = name_table(readings)
    b_lists = lists_by_reading(gb2312, readings)
    c_lists = lists_by_reading(all_codes, readings)

    out = [
        "// Generated by tools/gen_pinyin_tables.py from the Unihan readings; do not edit.",
        '#include "database/PinyinTables.h"',
        "",
        "namespace pinyin_tables {",
        "",
        f"extern const int kNameReadingCount = {len(names)};",
        "extern const NameReading kNameReadings[] = {",
    ]
    for raw, reading in names:
        char = raw.decode("gbk")
        out.append(f'    {{{{0x{raw[0]:02X}, 0x{raw[1]:02X}}}, "{reading}"}},  // {char}')
    out.append("};")
    out.append("")
    b_total = emit_lists(out, "kGb2312Lists", b_lists, upper=False)
    out.append("")
    c_total = emit_lists(out, "kGbkLists", c_lists, upper=True)
    out.append("")
    out.append("}  // namespace pinyin_tables")
    print("\n".join(out))
    corrections = sum(
        1 for raw, reading in names
        if next(r for r, codes in b_lists if raw in codes)[0] != reading[0].lower())
    print(f"names {len(names)} ({corrections} corrected initials), "
          f"GB2312 {len(b_lists)} lists {b_total} codes, "
          f"GBK {len(c_lists)} lists {c_total} codes", file=sys.stderr)


if __name__ == "__main__":
    main()
