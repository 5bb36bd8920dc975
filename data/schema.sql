-- Template database: every table the program uses. The program creates no table.
PRAGMA page_size = 4096;
VACUUM;
