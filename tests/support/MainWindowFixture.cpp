/*
 * Reads back what the logged-in window shows, for assertions: the names in the cache folder, and a
 * text picture of tvTree and tvShape walked side by side by absolute index.
 */
#include "support/MainWindowFixture.h"

#include <QDir>

QStringList LoggedInWindow::cacheFiles() const {
    QStringList files = QDir(main_->CacheDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return files;
}

QStringList LoggedInWindow::trees() const {
    QStringList out;
    const int count = shell::NodeCount(main_->tvTree);
    EXPECT_EQ(count, shell::NodeCount(main_->tvShape));
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* view = shell::NodeAt(main_->tvTree, i);
        const QTreeWidgetItem* shape = shell::NodeAt(main_->tvShape, i);
        EXPECT_EQ(shell::DepthOf(view), shell::DepthOf(shape)) << i;
        // A node at depth 2 named Sales whose shape text is 7 gives the line "--Sales/7".
        out << QString(shell::DepthOf(view), QLatin1Char('-')) + view->text(0) + '/' +
                   shape->text(0);
    }
    return out;
}
