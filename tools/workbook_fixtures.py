"""What the scripts that make the workbook fixtures share: the folder they
write into and a headless office run with a profile of its own."""
import os
import subprocess
import sys


def output_folder():
    """The folder named on the command line, else the tests' workbook folder."""
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", "tests", "platform",
                                       "data", "workbooks"))
    os.makedirs(out, exist_ok=True)
    return out


def soffice(args, cwd, profile):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless"] + args,
                   cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ssconvert_xls(source, path):
    """Gnumeric's own Excel 97-2003 save of a workbook."""
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", source, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
