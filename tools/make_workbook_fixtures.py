#!/usr/bin/env python3
"""Makes the workbook fixtures of tests/platform/data/workbooks with an office
suite: each workbook is written here as a flat OpenDocument sheet, converted
to .xls by LibreOffice Calc, and the .xls converted again to CSV (UTF-8, one
file per sheet, cells as shown), which the tests compare cell by cell.

Needs `soffice` (Debian: libreoffice-calc-nogui) on the machine that makes
them; the tests only read the committed files.

    tools/make_workbook_fixtures.py [output folder]
"""
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape, quoteattr

from workbook_fixtures import output_folder, soffice

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:number-style style:name="Nphone"><number:number number:min-integer-digits="11" number:decimal-places="0"/></number:number-style>
 <number:number-style style:name="Npost"><number:number number:min-integer-digits="6" number:decimal-places="0"/></number:number-style>
 <number:date-style style:name="Ndate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 <number:date-style style:name="Ndatetime"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>
 <number:time-style style:name="Ntime"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
 <number:boolean-style style:name="Nbool"><number:boolean/></number:boolean-style>
 <style:style style:name="phone" style:family="table-cell" style:data-style-name="Nphone"/>
 <style:style style:name="post" style:family="table-cell" style:data-style-name="Npost"/>
 <style:style style:name="date" style:family="table-cell" style:data-style-name="Ndate"/>
 <style:style style:name="datetime" style:family="table-cell" style:data-style-name="Ndatetime"/>
 <style:style style:name="time" style:family="table-cell" style:data-style-name="Ntime"/>
 <style:style style:name="bool" style:family="table-cell" style:data-style-name="Nbool"/>
 <style:style style:name="bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
"""


def text(value):
    return ('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
            % escape(value))


def rich(parts):
    """A text whose odd parts are bold: a cell with formatting runs."""
    body = "".join(escape(p) if i % 2 == 0 else
                   '<text:span text:style-name="bold">%s</text:span>' % escape(p)
                   for i, p in enumerate(parts))
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % body


def number(value, style=None):
    s = ' table:style-name="%s"' % style if style else ""
    return '<table:table-cell office:value-type="float" office:value="%r"%s/>' % (value, s)


def date(value, style="date"):
    return ('<table:table-cell table:style-name="%s" office:value-type="date" '
            'office:date-value="%s"/>' % (style, value))


def formula(expression, style=None):
    s = ' table:style-name="%s"' % style if style else ""
    return '<table:table-cell table:formula=%s%s/>' % (quoteattr("of:=" + expression), s)


def empty():
    return "<table:table-cell/>"


def sheet(name, rows):
    out = ['<table:table table:name=%s>' % quoteattr(name)]
    for row in rows:
        out.append("<table:table-row>%s</table:table-row>" % "".join(row))
    out.append("</table:table>")
    return "\n".join(out)


def document(sheets, null_date=None):
    settings = ""
    if null_date:
        settings = ('<table:calculation-settings><table:null-date table:date-value="%s"/>'
                    '</table:calculation-settings>' % null_date)
    return HEAD + settings + "\n".join(sheet(n, r) for n, r in sheets) + \
        "\n</office:spreadsheet></office:body></office:document>\n"


SURNAMES = "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张"
CITIES = ["北京市海淀区", "上海市浦东新区", "广州市天河区", "深圳市南山区", "杭州市西湖区"]


def mixed_rows(count):
    """An address list mixing Chinese and Latin text in one cell, some cells with runs."""
    rows = [[text(h) for h in ("姓名", "单位", "手机", "地址", "备注")]]
    for i in range(count):
        name = SURNAMES[i % len(SURNAMES)] + "伟" + ("Li" if i % 3 == 0 else "")
        company = "华为Technologies有限公司第%d部" % (i % 97)
        mobile = "138%08d" % (i * 7919 % 100000000)
        address = "%s Road %d号 Building %s座" % (CITIES[i % len(CITIES)], i, chr(65 + i % 26))
        note = (rich(["客户 VIP", " 重要 ", "call after 5pm 下午"]) if i % 4 == 0
                else text("第%d位联系人 contact #%d 备注" % (i, i)))
        rows.append([text(name), text(company), text(mobile), text(address), note])
    return rows


def formula_rows():
    return [
        [text(h) for h in ("姓名", "备注")],
        [text("文字"), formula('"经理"')],
        [text("连接"), formula('CONCATENATE("华为";"技术")')],
        [text("数字"), formula("13800000000+3")],
        [text("小数"), formula("1/4")],
        [text("日期"), formula("DATE(2024;2;29)", "date")],
        [text("真"), formula("1=1", "bool")],
        [text("假"), formula("1=2", "bool")],
        [text("错误"), formula("1/0")],
        [text("空文字"), formula('""')],
        [text("长文字"), formula('REPT("长文字Long";1000)')],
        [text("号码"), formula("1062345678", "phone")],
        [text("末行"), text("end")],
    ]


def number_rows():
    return [
        [text(h) for h in ("电话", "邮编", "数量", "金额")],
        [number(1062345678, "phone"), number(10020, "post"), number(42), number(3.25)],
        [number(13800138000, "phone"), number(100080, "post"), number(-7), number(0.1)],
        [number(0, "phone"), number(1, "post"), number(123456789012345), number(-2.5)],
        [number(12345678901234, "phone"), number(999999, "post"), number(1000000), number(1234.5678)],
    ]


def date_rows():
    return [
        [text(h) for h in ("日期", "时间", "日期时间")],
        [date("2024-02-29"), date("1970-01-01T12:30:00", "time"), date("2024-02-29T08:15:30", "datetime")],
        [date("1904-01-02"), date("1970-01-01T00:00:01", "time"), date("1999-12-31T23:59:59", "datetime")],
        [date("2000-01-01"), date("1970-01-01T23:59:59", "time"), date("2038-01-19T03:14:07", "datetime")],
        [date("9999-12-31"), empty(), date("1905-06-15T06:00:00", "datetime")],
    ]


def long_rows():
    def cycle(first, count):
        return "".join(chr(first + i % 26) for i in range(count))
    return [
        [text("长度"), text("内容")],
        [text("8216"), text(cycle(0x4E00, 8216))],
        [text("10000"), text(cycle(0x4E00, 10000))],
        [text("20000"), text(cycle(0xC0, 20000))],
        [text("32767"), text(cycle(0x4E00, 32766) + "尾")],
        [text("32767"), text(cycle(ord("a"), 32767))],
        [text("mixed"), text(("中文Latin" * 2000)[:12345])],
    ]


def empty_text_rows():
    return [
        [text("姓名"), text("备注")],
        [text("张三"), text("")],
        [text(""), text("李四")],
        [text("王五"), text("有")],
    ]


def two_sheet_workbook():
    first = [[text("部门"), text("电话")], [text("技术部"), number(1062345678, "phone")]]
    second = [[text("姓名"), text("手机")]] + [
        [text("员工%d号" % i), text("139%08d" % i)] for i in range(1, 6)]
    return [("通讯录", second), ("部门", first)]


FIXTURES = {
    "mixed_2000": lambda: document([("Sheet1", mixed_rows(2000))]),
    "formulas": lambda: document([("Sheet1", formula_rows())]),
    "numbers": lambda: document([("Sheet1", number_rows())]),
    "dates_1900": lambda: document([("Sheet1", date_rows())]),
    "dates_1904": lambda: document([("Sheet1", date_rows())], null_date="1904-01-01"),
    "long_texts": lambda: document([("Sheet1", long_rows())]),
    "empty_text": lambda: document([("Sheet1", empty_text_rows())]),
    "two_sheets": lambda: document(two_sheet_workbook()),
}

CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def main():
    out = output_folder()
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        sources = []
        for name, make in FIXTURES.items():
            path = os.path.join(work, name + ".fods")
            with open(path, "w", encoding="utf-8") as f:
                f.write(make())
            sources.append(path)
        soffice(["--convert-to", "xls", "--outdir", out] + sources, work, profile)
        books = [os.path.join(out, n + ".xls") for n in FIXTURES]
        soffice(["--convert-to", CSV_FILTER, "--outdir", out] + books, work, profile)
    print("made", len(FIXTURES), "workbooks in", out)


if __name__ == "__main__":
    main()
