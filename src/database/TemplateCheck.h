#pragma once
// The check of the template database before any database is made from it,
// and the one way a database is made from it.
#include <QString>

// Why the template at path cannot be copied as a new database, as a message
// says it after the template's name: missing, empty, damaged, or unlike the
// schema the program was built with, compared whole (tables with their
// columns, types and keys, no trigger, view or index of its own), or kept in
// WAL mode rather than with a rollback journal. Empty when it can be copied.
QString TemplateDefect(const QString& path);

// What making a database from the template came to.
struct MadeFromTemplate {
    // Why the template may not be copied (TemplateDefect); nothing was written.
    QString templateDefect;
    // Why the copy could not be made; nothing is left at the target.
    QString writeError;
    bool noRoom = false;
    bool made() const { return templateDefect.isEmpty() && writeError.isEmpty(); }
};

// Makes a new database at target from the template at templatePath: only
// from a template that passes TemplateDefect, only where nothing of that
// name stands (not even a link), through the one whole-file copy. A rollback
// journal or WAL left beside the name goes aside first, or the engine would
// replay it into the copy.
MadeFromTemplate MakeDatabaseFromTemplate(const QString& templatePath, const QString& target);
