#!/usr/bin/python3
"""Makes the protected-workbook fixtures of tests/platform/data/workbooks with
LibreOffice Calc, driven through its UNO bridge:

- structure_protected.xls: a workbook whose structure is protected; Calc
  saves it encrypted with the default password that spreadsheets open
  without asking.
- real_password.xls: the same workbook saved with the password "secret".
- hidden_first_sheet.xls: a hidden settings sheet before the contacts sheet,
  and no sheet named Sheet1. Calc 7.4 writes every sheet of an .xls as
  shown, so this one is written by Gnumeric's ssconvert.

Needs `soffice`, the Python UNO bridge and `ssconvert` (Debian:
libreoffice-calc-nogui, python3-uno, gnumeric) on the machine that makes
them; the tests only read the committed files.

    tools/make_protected_workbook_fixtures.py [output folder]
"""
import os
import subprocess
import tempfile
import time
from xml.sax.saxutils import escape

import uno
from com.sun.star.beans import PropertyValue

from workbook_fixtures import output_folder, ssconvert_xls

CONTACTS = [("姓名", "手机", "单位"), ("张三", "13800138000", "华为技术"),
            ("李四", "13900139000", "中兴通讯"), ("王五", "13700137000", "联想集团"),
            ("赵六", "13600136000", "小米科技"), ("孙七", "13500135000", "腾讯"),
            ("周八", "13400134000", "阿里巴巴")]
SETTINGS = [("设置", "值"), ("版本", "3"), ("语言", "中文"), ("主题", "默认")]


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def fill(sheet, rows):
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            sheet.getCellByPosition(c, r).setString(value)


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            time.sleep(0.5)
    raise RuntimeError("soffice did not answer")


def new_book(desktop):
    return desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                        (prop("Hidden", True),))


def save(book, path, password=None):
    args = [prop("FilterName", "MS Excel 97"), prop("Overwrite", True)]
    if password:
        args.append(prop("Password", password))
    book.storeToURL(uno.systemPathToFileUrl(path), tuple(args))
    book.close(True)


def contacts_book(desktop):
    book = new_book(desktop)
    sheet = book.Sheets.getByIndex(0)
    fill(sheet, CONTACTS)
    return book


def gnumeric_sheet(name, rows, hidden):
    cells = "".join('<gnm:Cell Row="%d" Col="%d" ValueType="60">%s</gnm:Cell>'
                    % (r, c, escape(value))
                    for r, row in enumerate(rows) for c, value in enumerate(row))
    return ('<gnm:Sheet Visibility="GNM_SHEET_VISIBILITY_%s"><gnm:Name>%s</gnm:Name>'
            '<gnm:MaxCol>%d</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow><gnm:Cells>%s</gnm:Cells>'
            '</gnm:Sheet>' % ("HIDDEN" if hidden else "VISIBLE", escape(name),
                              len(rows[0]) - 1, len(rows) - 1, cells))


def hidden_first_sheet(work, path):
    source = os.path.join(work, "hidden_first_sheet.gnumeric")
    with open(source, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
                '<gnm:SheetNameIndex><gnm:SheetName>设置</gnm:SheetName>'
                '<gnm:SheetName>通讯录</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets>'
                + gnumeric_sheet("设置", SETTINGS, True)
                + gnumeric_sheet("通讯录", CONTACTS, False)
                + "</gnm:Sheets></gnm:Workbook>\n")
    ssconvert_xls(source, path)


def main():
    out = output_folder()
    with tempfile.TemporaryDirectory() as work:
        pipe = "fixtures%d" % os.getpid()
        office = subprocess.Popen(
            ["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
             "--headless", "--invisible", "--norestore",
             "--accept=pipe,name=%s;urp;" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            context = connect(pipe)
            desktop = context.ServiceManager.createInstanceWithContext(
                "com.sun.star.frame.Desktop", context)

            book = contacts_book(desktop)
            book.protect("")  # the structure, with no password of its own
            save(book, os.path.join(out, "structure_protected.xls"))

            save(contacts_book(desktop), os.path.join(out, "real_password.xls"), "secret")

            desktop.terminate()
            hidden_first_sheet(work, os.path.join(out, "hidden_first_sheet.xls"))
        finally:
            try:
                office.wait(timeout=30)
            except subprocess.TimeoutExpired:
                office.kill()
    print("made 3 workbooks in", out)


if __name__ == "__main__":
    main()
