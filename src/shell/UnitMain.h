#pragma once
// The main window: owner of the logged-in user's workspace (folders, the one
// database object, id allocators, record clipboard) and of the flags shared
// by the transfer window, the recording player and the list grid.
// Commands of other subsystems are declared here and defined in their folders.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTimeEdit;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ImportRecord;

namespace platform {
class WorkJournal;
class StringGrid;
class StringGridView;
enum class WriteFault;
}  // namespace platform

namespace shell {
struct TreeLines;
struct CommandStates;
class HeldClick;
}  // namespace shell

enum class MemberKind;
class TAppDebug;
class TDBApp;
class TCardGroupIndex;
class TDepIndex;
class TResGroupIndex;

// The recording behind the selected list row.
struct CurrentRecording {
    QString id;
    QString name;
    QString path;
    QString duration;
    // The row's files below the recording folder, played one after another
    // (a call record may have several), and the note shown with each.
    QStringList segments;
    QStringList notes;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls, installs the exception handler, creates the
    // settings object and the debug log.
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;

    // Shows an exception that escaped an event handler, then ends the program.
    void AppExceptionHandler(QObject* sender, const QString& message);

    // Folders, database, allocators and clipboard of the user named in the
    // settings; called by the login window after a successful login.
    void OpenUserWorkspace();
    // The database file of that user in the settings' data folder.
    static QString UserDatabaseFileOf(const QString& user);
    // Replaces the database object by a new one on the current database file.
    void OpenDatabase();
    void CloseDatabase();
    // The commands that end the current user's work.
    void SwitchUser();
    void ExitApplication();

    // The ask-to-save gate: true when the caller may go on (nothing pending,
    // or saved).
    bool ConfirmSaveChanges();
    // Saves the edited list; true on success. Defined by the list savers.
    bool SaveCurrentList();

    // --- list saving (src/editing) ---
    // The Save button and the list's "save all" entry.
    void mmiFileSaveClick();
    void ConnectSaveCommands();
    // The current row's note or title of a recording list.
    bool SaveCallRecordingNote();
    bool SaveLocalRecordingTitle();
    // Member lists of one container, given by its id.
    bool SaveCardGroup(const QString& groupId);
    bool SaveStaffList(const QString& departmentId);
    bool SaveLocalResources(const QString& categoryId);
    // The search hits shown: each row stored into its own group or department.
    bool SaveFoundMembers();
    // Lists of containers shown at the card-view roots.
    bool SaveCardGroupList();
    bool SaveDepartmentList();
    bool SaveResGroupList();
    // Store the containers' order after a node moved (or, for departments,
    // was created): numbers 0, 1, 2, ... in tree order.
    void SaveCardGroupOrder();
    void RenumberDepartments();
    void RenumberResGroups();
    // Reloads the selected node's list from the database, dropping edits;
    // nothing while the player shows.
    void ShowSelectedNode();
    // The same, the player showing or not: the ask-to-save step's No.
    void ReadSelectedList();
    // Removes the program's own files from the cache folder (nothing before
    // the first login); betweenFiles, when given, runs after each file removed.
    void DeleteCacheFiles(const std::function<void()>& betweenFiles = {});
    // Shows the record view's tool bar and search bar; the record tree is
    // built there once the trees exist.
    void ShowRecordView();
    void ShowCardView();
    void ShowCurrentRowAfterClear();

    // --- command states, Save state and counters ---
    // Tree and list command states for the selected tvTree node and the list
    // row given (callers pass the changed row, or 1 after a reload).
    void UpdateCommandStates(int row);
    // Save enabled exactly when a list row carries the changed bit.
    void UpdateSaveState();
    // "当前分组中的记录数：" and the count into status panel 2.
    void ShowRecordCount();
    // The icon menu's choice (0 to 15) into the editor and the list row.
    void SetCardIcon(int icon);
    // A key typed into the editor; on a card's icon row it becomes the icon
    // (a digit, anything else "0") and true is answered: the key is used up.
    bool sgEditKeyPress(QChar& key);

    // --- folders ---
    // Deletes a folder with everything in it; true when it is gone. Only a
    // folder inside the data folder, or the folder the user chose for a
    // backup (chosenFolder) or one inside it, is ever deleted.
    bool DeleteFolderTree(const QString& path, const QString& chosenFolder = QString());

    // --- status bar, timers, progress ---
    void CheckUsbConnection();
    void ProgressStart(int maximum);
    void ProgressReset();
    void ProgressStep();
    void tmStatusTimer();
    void tmMainTimer();
    // Keeps the bottom row of the selection in sight when the list shrinks.
    void pnlListResize();

    // --- view, help and about commands ---
    void RecordBtnClick();
    void CardBtnClick();
    void ShowHelp();
    void HelpBtnClick();
    void HelpPmClick();
    void AboutPmClick();
    void sbCollapseClick();

    // --- the list's current row (CurrentRow.cpp): every change of the list's
    //     current row or of its rows passes here ---
    // Another row becomes current. The ask-to-save step runs first, while the
    // edited row is still current; `pick` then chooses the new row from the
    // row current by then (the same record, found again after the save).
    // False when the move does not happen: No, Escape, or a failed save.
    bool MoveListRow(const std::function<int(int current)>& pick);
    // The rows changed and every pending edit stayed with its record (a sort,
    // a row move, a paste, a new or deleted row, a list read anew): `row`
    // becomes current and shows in the editor, with the command states of it;
    // Save stays as it is (callers that changed rows refresh it).
    void ShowListRow(int row);
    // The record view read anew from the database, keeping the list's sort
    // and its current record (or, when that is gone, the row in its place).
    void ReloadRecordTreeInPlace();
    void ReloadCardTreeInPlace();
    // Scrolls the list so that `above` shown rows stand above `row`, as they
    // did before its rows were read anew.
    void KeepRowOnScreen(int row, int above);

    // --- list grid ---
    // The view made `row` current (a click or key, asked before): the editor
    // follows it.
    void sgListSelectCell(int column, int row);
    void sgListClick();
    void sgListFixedCellClick(int column, int row);
    // Sorts rows 1 to the last of any string grid by one column, keeping the
    // order of equal keys; the main list's next header click sorts the other way.
    void SortGrid(platform::StringGrid* grid, int column, bool compareAsText, bool ascending);
    void pmiTreeExpandClick();
    void pmiTreeCloseClick();

    // --- current recording (defined beside the player) ---
    // Takes the selected list row as the current recording: 0, or -1 when the
    // row has no recording.
    int SelectCurrentRecording();
    // Move the list selection to the previous or next row with a recording;
    // false when the ask-to-save step stopped the move.
    bool SelectPreviousRecording();
    bool SelectNextRecording();
    // Selects the row of the recording with this id alone and shows it in
    // the editor; false when the list does not hold it.
    bool ShowRecordingRow(const QString& recordingId);
    // What names the recording of a list row to the user: its name or
    // number, and its date.
    QString RecordingTitleOf(int row) const;
    // True when no call record below the selection has a recording.
    bool NoLaterCallRecording();
    // True when playing the whole list has reached its end.
    bool IsLastRecording();
    // The note of the recording with this id; " " when there is none.
    QString GetRecordNote(const QString& recordingId);
    void tlbPlayRecordbtnClick();
    void pmiListPlayRecordClick();
    // The player's Delete: the recording it shows (by its id) goes with its
    // files, whatever else the list has selected, once the user agreed to a
    // question that names it; the list is then reloaded. After any answer the
    // list shows that recording alone, or the row in its place once it went.
    // Defined by the list editing.
    void DeleteRecordingAndReload(const QString& recordingId);

    // --- navigation trees (NavigationTrees.cpp) ---
    // Enter or refresh a view: regenerate its cache files, rebuild both trees
    // from them and select again the node at the absolute index selected
    // before; the card view also refills the id allocators.
    void LoadCardTree();
    void LoadRecordTree();
    // Pulls lines more than one level deeper than their predecessor up, with
    // a message for each.
    void RepairTreeIndent(QStringList& lines);
    // tvTree's change handler and the question asked before a change;
    // a refused change leaves the old node selected.
    void tvTreeChange(QObject* sender, QTreeWidgetItem* node);
    void tvTreeChanging(QObject* sender, QTreeWidgetItem* node, bool& AllowChange);
    // Move one node among its siblings; called once per tree.
    void MoveNodeUp(QTreeWidgetItem* node);
    void MoveNodeDown(QTreeWidgetItem* node);

    // --- cache writers (CacheWriters.cpp): a writer whose query finds no
    //     rows leaves no file; ids are decimal integer texts. ---
    void LoadCardCaches();
    void WriteViewLists();
    void LoadRecordCaches();
    void WriteGroupsList();
    void WriteDepartmentList();
    void WriteRecordKindList();
    void WriteCallKindList();
    void WriteCardGroupCache(const QString& groupId);
    void WriteStaffCache(const QString& departmentId);
    void WriteResGroupList();
    void WriteLocalResourceCache(const QString& categoryId);
    void WriteVoiceRecordCache(const QString& kind);
    void WriteCallRecordCache(const QString& kind);
    void WriteCallRecordCaches(const QStringList& kinds);
    // Search results, from a complete query.
    void WriteCardResult(const QString& sql);
    void WriteStaffResult(const QString& sql);
    void WriteVoiceRecordResult(const QString& sql);
    void WriteLocalRecordResult(const QString& sql);
    void WriteCallRecordResult(const QString& sql);
    // Kind 1: card-view lists exist; kind 2: record-view lists exist.
    bool CacheFilesExist(int kind) const;
    // A list file that could not be written is held in its place; the user
    // is told why once, and again only after the lists could be written.
    void noteListFault(platform::WriteFault fault);
    void tellListFault();

    // --- list loaders and the editor column (ListLoaders.cpp) ---
    // Each fills sgList from its cache file, written first when missing.
    void ShowCardGroupList();
    void ShowDepartmentList();
    void ShowCardList(const QString& groupId);
    void ShowStaffList(const QString& departmentId);
    void ShowResGroupList();
    void ShowResourceList(const QString& categoryId);
    void ShowRecordingList(const QString& kind);
    void ShowCallRecordList(const QString& kind);
    // The list row into the editor's value column.
    void ShowRowInEditor(int row);
    void ClearEditor();
    void RebuildCardGroupIndex();
    void RebuildDepIndex();
    void RebuildResGroupIndex();
    void sgListDblClick(QObject* sender);

    // --- column setters (ColumnSetters.cpp): header, widths and hidden
    //     columns of sgList, rows of sgEdit ---
    void SetCardGroupListColumns();
    void SetCardListColumns();
    void SetDepartmentListColumns();
    void SetStaffListColumns();
    void SetResGroupListColumns();
    void SetResourceListColumns();
    void SetLocalRecordingColumns();
    void SetCallRecordingColumns();
    void SetCallRecordColumns();

    // --- tree commands on card groups, departments and categories
    //     (src/editing/Tree*.cpp) ---
    void ConnectTreeCommands();
    // New: refused while Save is enabled; creates a container of the
    // selected node's kind with a fresh id and a generated name.
    void mmiEditNewSubClick();
    void NewSubDispatch();
    void NewCardGroup(const QString& id);
    void NewResGroup(const QString& id);
    // Under the selected root or department.
    void NewDepartment(const QString& id);
    // Modify: the container's row of its root's list, the editor on its name.
    void mmiEditModifySubClick();
    void EditSelectedSub();
    // Remove: after a confirmation, the container with everything below it.
    void mmiEditRemoveSubClick();
    void RemoveSelectedSub();
    void RemoveCardGroup();
    void RemoveResGroup();
    void RemoveDepartment();
    // The selected container among its siblings, the new order stored.
    void mmiEditUpSubClick();
    void mmiEditDownSubClick();

    // --- list editing (src/editing) ---
    // The editor grid: a cell's text changed (every keystroke), the grid was
    // entered, a cell is about to become current (false refuses it), a mouse
    // button went down at (x, y) inside it.
    void sgEditSetEditText(int column, int row, const QString& value);
    void sgEditEnter();
    bool sgEditSelectCell(int column, int row);
    void sgEditMouseDown(Qt::MouseButton button, int x, int y);
    // The icon menu: ticks the item of the avatar shown; a chosen item.
    void pmIconsPopup();
    void Icon00Click(QAction* sender);
    // New rows of the member lists.
    void mmiEditAddRecordClick();
    void AddRecordRow();
    void AddCardRow(const QString& groupId);
    void AddStaffRow(const QString& departmentId);
    void AddResourceRow(const QString& categoryId);
    // The record clipboard and the moves of the selected block.
    void mmiEditCopyRecordClick();
    void mmiEditPasteRecordClick();
    void mmiEditUpRecordClick();
    void mmiEditDownRecordClick();
    // Deleting the selected rows, by the kind of the selected root.
    void mmiEditDeleteRecordClick();
    void DeleteSelectedRecords();
    void DeleteSelectedCards();
    void DeleteSelectedStaff();
    void DeleteSelectedResources();
    void DeleteCallRecordings();
    void DeleteCallRecords();
    void DeleteLocalRecordings();
    // Takes the selected block out of sgList and shows the row after it.
    void RemoveSelectedRows();
    // Says that a delete of rows failed and why: the full disk or the
    // read-only folder that took no journal, or the database's fault.
    void tellNotDeleted(platform::WriteFault fault);
    // The files of a call's recordings, or of every row of "LeaveWord" or
    // "VoiceRecord": their names are read and written down first, then
    // removeRows runs, and the files go only when it answered true. False
    // when nothing was deleted; *fault tells a list that could not be written.
    bool DeleteCallRecordFiles(const QString& callId, const std::function<bool()>& removeRows,
                               platform::WriteFault* fault = nullptr);
    bool DeleteTableRecordingFiles(const QString& table, const std::function<bool()>& removeRows,
                                   platform::WriteFault* fault = nullptr);

    // --- recording save-as, import, export and data-source commands ---
    // (the save-as beside the player's save helper, the rest with the
    // import and export windows)
    void ConnectExchangeCommands();
    void tlbEditSaveAsBtnClick();
    void pmiImportCSVClick();
    void mmiToolsExportCSVClick();
    void pmExcelClick();
    void excel1Click();

    // Window events.
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormDestroy();
    // The end of the run's steps that need no window gone: the cache files
    // go and the settings are written (also when a worker keeps the windows).
    void EndSession();
    void ChangeUserBtnClick();
    void ExitBtnClick();

    // Transfer commands (defined with the transfer window).
    void ConnectTransferCommands();
    void RecReciveBtnClick();
    void CardReciveBtnClick();
    void SendBtnClick();
    void CleanBtnClick();
    void tlbEditCleanRecordClick();
    // On the received database (the current one): keeps only the recordings
    // that this receive's fetch listed as arrived (none without a list).
    // False when it could not be done whole.
    bool ReconcileReceivedRecordings(const std::optional<QStringList>& fetched);

    // --- searches (Searches.cpp) ---
    // Opens the card search for the root of the selected node.
    void SearchBtnClick();
    // Shows the cards (range "名片管理") or staff ("内部通讯") holding both
    // keywords, or with inverted every other one, in place of the list.
    void SearchCards(const QString& keyword1, const QString& keyword2, const QString& range,
                     bool inverted);
    // Runs the record search bar's search.
    void RecordSearchBtnClick();
    // Shows the call records, call recordings or local recordings below the
    // selected root (and category) that match, in place of the list.
    void SearchRecords(const QString& id, const QString& phone, const QString& name,
                       const QString& fileName, const QString& note, const QString& duration,
                       const QString& comparison, const QString& start, const QString& stop,
                       bool inverted);

    // Card and record backups and their restores (defined with the transfer
    // commands).
    void ConnectBackupCommands();
    void mnik5100Click();
    void mnik5100vClick();
    void pmiExportBackupClick();
    // Writes a card backup under this file name into a folder the user names.
    void ExportCardBackup(const QString& fileName);
    // 0, or -1 when the file could not be written whole (an earlier file of
    // that name then stays as it was).
    int WriteCardBackup(const QString& folder, const QString& fileName);
    void ImportBtnClick();
    // Takes the card tables (and the local information, when the file holds
    // some) of a database file into the user database in one transaction,
    // replacing the user's or appended to them. False when nothing was taken.
    bool ImportCardsFromDb(const QString& path, bool replace);
    void RecExportBtnClick();
    void pmBackupClick();
    // What a record backup has to tell beside its result.
    struct RecordBackupNotes {
        int failedFiles = 0;          // recordings that could not be copied
        QStringList notCopied;        // their paths below the recording folder
        QString failureReason;        // why they failed, where the folder tells
        QStringList inTheWay;         // the user's own entries it would have replaced
        bool leftUnfinished = false;  // its switch could not be taken back
    };
    // 1, or -1 when the backup was not written (0: the user stopped its copy
    // to end the program).
    int WriteRecordBackup(const QString& folder, RecordBackupNotes* notes = nullptr);
    void RecImportBtnClick();
    // Carries to their end the switches of backups killed in folder, and
    // removes their staging folders on a worker while the window takes its
    // turns. False when a close stopped the removal to end the program.
    bool FinishLeftStaging(const QString& folder);
    // Copies a folder with its sub-folders, never replacing a file; always 1.
    // failedFiles grows by the files that could not be copied.
    int CopyFolder(const QString& source, const QString& destination, int* failedFiles = nullptr);
    // The backup being restored and its folder (ending with "/").
    QString RestoreFile;
    QString RestoreFolder;
    // Restore copies whose worker has not reported its end yet.
    int RestoreCopiesRunning = 0;

    // --- top tool bar ---
    QToolBar* ToolBarTop = nullptr;
    QToolButton* RecordBtn = nullptr;
    QToolButton* CardBtn = nullptr;
    QToolButton* HelpBtn = nullptr;
    QMenu* pmHelp = nullptr;
    QAction* HelpPm = nullptr;
    QAction* excel1 = nullptr;
    QAction* AboutPm = nullptr;
    QToolButton* ChangeUserBtn = nullptr;
    QToolButton* Exitbtn = nullptr;
    QToolButton* UsbConnBtn = nullptr;

    // --- view tool bars and the record search bar ---
    QToolBar* ToolBarRec = nullptr;
    QToolButton* RecReciveBtn = nullptr;
    QToolButton* RecImportBtn = nullptr;
    QToolButton* RecExportBtn = nullptr;
    QMenu* pmRecExport = nullptr;
    QAction* pmBackup = nullptr;
    QAction* pmExcel = nullptr;
    QToolBar* ToolBarCard = nullptr;
    QToolButton* CardReciveBtn = nullptr;
    QToolButton* SendBtn = nullptr;
    QToolButton* ImportBtn = nullptr;
    QMenu* pmImport = nullptr;
    QAction* pmiImportback = nullptr;
    QAction* pmiImportCSV = nullptr;
    QToolButton* ExportBtn = nullptr;
    QMenu* pmExport = nullptr;
    QAction* mnik5100 = nullptr;
    QAction* mnik5100v = nullptr;
    QAction* pmiExportBackup = nullptr;
    QAction* pmiExportCSV = nullptr;
    QToolButton* SearchBtn = nullptr;
    QToolButton* CleanBtn = nullptr;
    QWidget* PanelThjlSerc = nullptr;
    QToolButton* RecordSearchBtn = nullptr;
    QLineEdit* IdEdt = nullptr;
    QLineEdit* NameEdt = nullptr;
    QLineEdit* PhoneEdt = nullptr;
    QLineEdit* FileNameEdt = nullptr;
    QLineEdit* NoteEdt = nullptr;
    QDateEdit* RecStartDate = nullptr;
    QTimeEdit* RecStartTime = nullptr;
    QDateEdit* RecStopDate = nullptr;
    QTimeEdit* RecStopTime = nullptr;
    QComboBox* CbCompare = nullptr;
    QLineEdit* TimeLastEdt = nullptr;  // whole seconds; the main timer refills it when empty
    QCheckBox* InvertedCHK = nullptr;

    // --- tree panel ---
    QSplitter* splHorazontal = nullptr;
    QWidget* pnlTree = nullptr;
    QToolBar* tlbTree = nullptr;
    QToolButton* tlbTreeNewSub = nullptr;
    QToolButton* tlbTreeRemoveSub = nullptr;
    QToolButton* tlbTreeModifySub = nullptr;
    QToolButton* tlbTreeUpSub = nullptr;
    QToolButton* tlbTreeDownSub = nullptr;
    QTreeWidget* tvTree = nullptr;
    QTreeWidget* tvShape = nullptr;  // hidden twin of tvTree
    QMenu* pmTree = nullptr;
    QAction* pmiTreeNewSub = nullptr;
    QAction* pmiTreeRemoveSub = nullptr;
    QAction* pmiTreeEdit = nullptr;
    QAction* pmiTreeExpand = nullptr;
    QAction* pmiTreeClose = nullptr;

    // --- list panel ---
    QSplitter* splVertical = nullptr;
    QWidget* pnlList = nullptr;
    QToolBar* EdtToolBar = nullptr;
    QToolButton* tlbPlayRecordbtn = nullptr;
    QToolButton* tlbEditSave = nullptr;
    QToolButton* tlbEditDeleteRecord = nullptr;
    QToolButton* tlbEditAddRecord = nullptr;
    QToolButton* tlbEditUpRecord = nullptr;
    QToolButton* tlbEditDownRecord = nullptr;
    QToolButton* tlbEditCleanRecord = nullptr;
    QToolButton* tlbEditSaveAsBtn = nullptr;
    QLabel* lblCount = nullptr;
    QToolButton* sbCollapse = nullptr;
    platform::StringGridView* sgList = nullptr;
    // Holds back a click on sgList that may be the first of a double-click.
    shell::HeldClick* heldListClick = nullptr;
    QMenu* pmList = nullptr;
    QAction* pmiListPlayRecord = nullptr;
    QAction* pmiListSave = nullptr;
    QAction* pmiListAddRecord = nullptr;
    QAction* pmiListDeleteRecord = nullptr;
    QAction* pmiListCopyRecord = nullptr;
    QAction* pmiListPasteRecord = nullptr;

    // --- edit panel ---
    QWidget* pnlEdit = nullptr;
    platform::StringGridView* sgEdit = nullptr;
    QMenu* pmIcons = nullptr;
    platform::StringGrid* sgBuffer = nullptr;  // hidden work grid
    platform::StringGrid* sgTemp = nullptr;    // hidden work grid

    // --- bottom and timers ---
    QStatusBar* stbMain = nullptr;
    QLabel* StatusPanel(int index) const;
    // Shows image 1 (telephone connected) or image 2 (not connected) on
    // UsbConnBtn; UsbImage answers the one shown.
    void ShowUsbImage(bool connected);
    int UsbImage() const { return usbImageShown_; }
    QProgressBar* prbMain = nullptr;
    QTimer* tmStatus = nullptr;
    QTimer* tmMain = nullptr;

    // --- shared state ---
    QString HelpFile;       // the program file's name with ".hlp"; no command opens it
    QString UserDir;        // data folder + user + "/"
    QString RecordDir;      // user folder + "record/"
    QString CacheDir;       // data folder + "Temp/", shared by all users
    QString ProgramDir;     // folder of the program file, with "/"
    QString UserDbFile;     // user folder + the user's database file name
    QString CurrentDbFile;  // file the database object is opened on
    std::unique_ptr<TDepIndex> DepIndex;
    std::unique_ptr<TCardGroupIndex> CardGroupIndex;
    std::unique_ptr<TResGroupIndex> ResGroupIndex;
    QStringList RecordClipboard;
    int RecordClipboardKind = 0;
    QString ViewName;
    bool LoggedIn = false;
    uint8_t TreeDepthLimit = 0;
    bool SortAscending = true;
    // The column the shown list was last sorted by; -1 while it shows as read.
    int SortedColumn = -1;
    // The cache file the list was last filled from; empty before any.
    QString ShownListFile;
    bool HeaderClicked = false;
    int LastSelectedRow = 0;
    // The editor cell being edited, with its list row and the Save state as
    // they were before the edit's first keystroke: a refused character puts
    // them back.
    struct EditStart {
        int column = -1;
        int row = -1;
        int listRow = -1;
        QStringList listTexts;
        bool saveEnabled = false;
    } editStart_;  // the list row the editor shows; 0 for none
    // Takes back the edit begun in editStart_.
    QString revertEdit();
    // The list column an editor row stands for; -1 for none.
    int editorTarget(int editorRow) const;
    bool CardMode = false;
    std::atomic<bool> UsbConnected{false};
    CurrentRecording Recording;
    // While the player deletes its recording: the line naming it, added to
    // the deletion's question.
    QString DeletionTitle;
    QString CardSearchRoot;
    // The root ("名片管理" or "内部通讯") whose cards or staff the list shows
    // as search hits; empty while the list is the selected node's own.
    QString FoundMembersRoot;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QWidget* buildTopBars();
    QWidget* buildTreePanel();
    QWidget* buildListPanel();
    QWidget* buildEditPanel();
    void buildStatusBar();
    void connectRecordingCommands();
    void wireListEditing();
    // The editor row is the avatar row of a card list directly below the card root.
    bool isAvatarRow(int editorRow) const;
    // The new row of one member kind, with the container's id.
    void addMemberRow(MemberKind kind, const QString& parentId);
    void moveSelectedBlock(bool up);
    void deleteMemberRows(MemberKind kind);
    void deleteRecordingRows(int (TDBApp::*deleteRow)(const QString&), int fileColumn);

    void showLoginUntilLoggedIn();
    void createSettingsAndLog();
    // The login step that finishes the work a killed run of this user left
    // written down: deletes, fetches, restores and backup switches.
    void finishUnfinishedWork();
    void tellStrayEntries();
    // Navigation trees (NavigationTrees.cpp).
    void connectNavigation();
    bool rebuildTrees(const std::function<void(shell::TreeLines&)>& makeLines,
                      const std::function<void()>& afterSelection);
    void loadTreeFiles();
    void selectAfterRebuild(int index);
    void moveNode(QTreeWidgetItem* node, bool up);
    bool playerShowing() const;
    // The record search bar; also wires both search buttons (Searches.cpp).
    QWidget* buildSearchControls(QWidget* bars);
    // Loads a search result file into the list and deletes it; false, with a
    // message, when the search found nothing.
    bool loadSearchResult(const QString& path, int keyColumn, bool recordings);

    // Starts the copy of the restored recordings on its worker, held: it
    // moves nothing in until released once the records are in. The restore's
    // journal entry is handed to it then, and it ends that entry once every
    // recording is in.
    void startRestoreCopy(platform::WorkJournal entry, qint64 databaseBytes);
    // The box of a restore that changed nothing: the full disk named, or
    // the backup taken for incomplete.
    void tellRestoreFailed(bool noRoom);
    // List loaders (ListLoaders.cpp).
    void drillDown(QTreeWidget* tree, int column, int row);
    // Status text and progress of the view-wide cache builders (CacheWriters.cpp).
    void startCacheProgress();
    void endCacheProgress();
    // DeleteCacheFiles for a rebuild: removing large files takes long, so the
    // window gets its turns meanwhile.
    void deleteCacheFilesForRebuild();

    void saveSettings();
    // Closes the database object; when it was the user's database, notes the
    // file as the session left it, so the next login need not read it whole.
    void endUserDatabaseSession();
    void wireViewCommands();
    void wireListGrid();
    // Asked before the list's current row moves to `row`: runs the ask-to-save
    // step on the row still current; false keeps the grid's current row.
    bool askBeforeRowChange(int row);
    // Whether a double-click on a list row opens it (a node or the player).
    bool listDrillsDown() const;
    bool listOpensPlayer() const;
    // Whether a plain press at that point of the list waits for a double-click.
    bool holdsListClickAt(const QPoint& at) const;
    // What tells the record of a list row again after the list was read anew.
    QStringList recordKeyOf(int row) const;
    void reloadTreeInPlace(const std::function<void()>& load);
    // The row holding that record: `near` when it still does, else the first
    // that does; `near` when none does.
    int rowOfRecord(const QStringList& key, int near) const;
    void registerExportProgress();
    void applyCommandStates(const shell::CommandStates& states);
    int listStatusColumn() const;

    std::unique_ptr<platform::StringGrid> listGrid_;
    std::unique_ptr<platform::StringGrid> editGrid_;
    std::unique_ptr<platform::StringGrid> bufferGrid_;
    std::unique_ptr<platform::StringGrid> tempGrid_;
    QList<QLabel*> statusPanels_;
    bool shownOnce_ = false;
    int usbImageShown_ = 0;
    // The first fault met by a list write since the last rebuild began, and
    // the one the user was told of (both none when value-initialised).
    platform::WriteFault listFault_{};
    platform::WriteFault listFaultTold_{};
};

extern TfrmMain* frmMain;
// The one database object of the open workspace; null before a login.
extern TDBApp* DBApp;
// The debug log; the main window creates and frees it.
extern TAppDebug* AppDebug;
