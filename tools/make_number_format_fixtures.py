#!/usr/bin/env python3
"""Makes the number-format fixtures of tests/platform/data/workbooks: sheets
of number cells, each beside the text of its format, text cells through
formats with a text section, dates in day-name formats beside the date the
import reads, and an address list of phone numbers stored as numbers with
formats, each written by three writers
(xlwt, LibreOffice Calc and Gnumeric), and what LibreOffice shows of each as
CSV (UTF-8, cells as shown), which the tests compare cell by cell.

xlwt writes the source workbook; LibreOffice (`soffice`, Debian:
libreoffice-calc-nogui) and Gnumeric (`ssconvert`, Debian: gnumeric) each
read it and save it again in their own way (LibreOffice escapes a literal
zero as \\0, Gnumeric leaves a hyphen bare). Needs /usr/bin/python3 with
python3-xlwt, soffice and ssconvert on the machine that makes them; the tests
only read the committed files.

    tools/make_number_format_fixtures.py [output folder]
"""
import datetime
import os
import shutil
import tempfile

import xlwt

from workbook_fixtures import output_folder, soffice, ssconvert_xls

# (format, value): every one is a number cell.
CELLS = [
    # Literal characters a phone number's format adds.
    ("0##########", 1062345678),
    ('"0"0000000000', 1062345678),
    ("\\0#", 1062345678),
    ('"010-"00000000', 62345678),
    ("000-00000000", 2162345678),
    ("0-0", -12),
    ("(0):0", 123),
    ("0_)", 5),
    ('"Tel "General', 123),
    # Sections and conditions.
    ('[=1]"男";[=2]"女";General', 1),
    ('[=1]"男";[=2]"女";General', 2),
    ('[=1]"男";[=2]"女";General', 3),
    ('00000000000;-00000000000;"无"', 0),
    ('00000000000;-00000000000;"无"', 1062345678),
    ('00000000000;-00000000000;"无"', -5),
    ("0;(0)", -5),
    # Placeholders, thousands, percent, exponent, colours and locales.
    ("0.00", 2.675),
    ("#.##", 0.5),
    ("?.??", 1.5),
    ("#,##0", 1234567),
    ("#,##0.00", -1234.5),
    ("#,##0,", 1234567),
    ("0.0%", 0.125),
    ("0.00E+00", 12345),
    ("##0.0E+0", 12345),
    ("[Red]0.0", 3),
    ("[$-804]0", 5),
    ("[$¥-804]#,##0.00", 1234.5),
    # Fractions.
    ("# ?/?", 1.5),
    ("# ?/?", 2),
    ("# ??/??", 3.14159),
    ("0/100", 0.25),
    # General: small and large numbers.
    ("General", 1e-05),
    ("General", 1.5e-09),
    ("General", 1.23456e-07),
    ("General", 1e-10),
    ("General", -1.5e-10),
    ("General", 0.0001234567891234),
    ("General", 6.666666666666667e-05),
    ("General", 1 / 3),
    ("General", 0.1 + 0.2),
    ("General", 1234567890123456),
    ("General", 1e16),
    # A date a moment before midnight.
    ("YYYY-MM-DD", 45306.99999999),
]

DATE_CELLS = [("YYYY-MM-DD", 45306.99999999), ("YYYY-MM-DD", 45306)]

# (format, value): text cells and numbers through formats with a text
# section, the fourth or the only one holding @.
TEXT_CELLS = [
    ('@"先生"', "张"),
    ('"Tel: "@', "62345678"),
    ('"Tel: "@', 62345678),
    ("@", "李四"),
    (";;;", "王五"),
    (";;;", 5),
    ('0;-0;0;"编号"@', "A1"),
    ('0;-0;0;"编号"@', 7),
    ('0;-0;0;"无"', "A1"),
    ("0;-0;0", "赵六"),
    ('0;@"!"', "B2"),
    ('0;@"!"', -3),
    ("0.00", "孙七"),
]

# (format, serial): day names, which the import reads as the date (with the
# time when the format has one), written beside that date as text.
DAY_NAME_CELLS = [
    ("aaaa", 45306),
    ("aaa", 45306),
    ("AAAA", 45307),
    ("[$-804]aaaa", 45308),
    ("[$-804]AAAA", 45309),
    ("yyyy/m/d aaaa", 45310),
    ("aaaa hh:mm", 45311.5),
    ("dddd", 45312),
]

# An address list whose phone numbers are numbers: the format keeps the
# leading 0 and the area code.
CARDS = [
    ["姓名", "电话区号", "办公电话", "传真", "手机"],
    ["张三", (10, "\\000"), (1062345678, "0##########"), (1062345678, '"0"0000000000'),
     13800138000],
    ["李四", (21, '"0"00'), (62345678, '"010-"00000000'), (1062345679, "\\0#"), 13900139000],
    ["王五", (21, "000"), (2162345678, "000-00000000"), (2162345679, "000-00000000"),
     13700137000],
]

CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def format_rows(cells):
    """A header, then each format's text beside a number in that format."""
    return [["格式", "数值"]] + [[pattern, (value, pattern)] for pattern, value in cells]


def day_name_rows(cells):
    """A header, then each format's text, a date in it and the date the
    import reads, as text."""
    def read(serial):
        day = datetime.date(1899, 12, 30) + datetime.timedelta(days=int(serial))
        seconds = round((serial - int(serial)) * 86400)
        text = day.isoformat()
        return text if seconds == 0 else "%s %02d:%02d:%02d" % (
            text, seconds // 3600, seconds // 60 % 60, seconds % 60)
    return [["格式", "日期", "读作"]] + [[pattern, (value, pattern), read(value)]
                                       for pattern, value in cells]


def write_source(path, rows, date1904=False):
    """Rows of texts, plain numbers and (number, format) pairs."""
    book = xlwt.Workbook(encoding="utf-8")
    if date1904:
        book.dates_1904 = True
    sheet = book.add_sheet("Sheet1")
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            if isinstance(cell, tuple):
                sheet.write(r, c, cell[0], xlwt.easyxf(num_format_str=cell[1]))
            else:
                sheet.write(r, c, cell)
    book.save(path)


def main():
    out = output_folder()
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        books = []
        for name, rows, date1904 in (("numformats", format_rows(CELLS), False),
                                     ("numformats_1904", format_rows(DATE_CELLS), True),
                                     ("phone_cards", CARDS, False),
                                     ("textformats", format_rows(TEXT_CELLS), False),
                                     ("daynames", day_name_rows(DAY_NAME_CELLS), False)):
            source = os.path.join(work, name + ".xls")
            write_source(source, rows, date1904)
            shutil.copy(source, os.path.join(out, name + "_xlwt.xls"))
            books.append(os.path.join(out, name + "_xlwt.xls"))
            # LibreOffice saves its own copy under the source's name.
            lo = os.path.join(work, "lo")
            soffice(["--convert-to", "xls", "--outdir", lo, source], work, profile)
            shutil.move(os.path.join(lo, name + ".xls"), os.path.join(out, name + "_libreoffice.xls"))
            books.append(os.path.join(out, name + "_libreoffice.xls"))
            ssconvert_xls(source, os.path.join(out, name + "_gnumeric.xls"))
            books.append(os.path.join(out, name + "_gnumeric.xls"))
        soffice(["--convert-to", CSV_FILTER, "--outdir", out] + books, work, profile)
    print("made", len(books), "workbooks in", out)


if __name__ == "__main__":
    main()
