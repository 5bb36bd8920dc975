#pragma once
// The check of the template database before any database is made from it.
#include <QString>

// Why the template at path cannot be copied as a new database, as a message
// says it after the template's name: missing, empty, damaged, or without the
// tables and columns of the schema the program was built with. Empty when it
// can be copied.
QString TemplateDefect(const QString& path);
