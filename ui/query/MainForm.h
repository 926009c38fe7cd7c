#pragma once

#include "db/Recordset.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class ResultList;

// The query window: a statement box, a result list, and the commands Connect ..., Run Query,
// Clear Query and Exit in the File menu, the first three on the toolbar as well.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    MainForm();

    void mnuFileConnect_Click();
    void mnuFileRun_Click();
    void mnuFileClear_Click();
    void mnuFileExit_Click();
    void Toolbar1_ButtonClick(const QAction& button);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildToolbar(QWidget* client);
    void Form_Resize();
    // The number of lines kept when memory ran out before the last row; nothing otherwise.
    std::optional<qint32> FillResultList();

    QMenu* mnuFile;
    QAction* mnuFileConnect;
    QAction* mnuFileTrenn;
    QAction* mnuFileRun;
    QAction* mnuFileClear;
    QAction* mnuTrenn1;
    QAction* mnuFileExit;
    QToolBar* Toolbar1;
    QHash<QString, QIcon> ImageList1;
    QLabel* Label1;
    QLineEdit* txtQuery;
    ResultList* lvResult;

    std::unique_ptr<db::Recordset> rsQuery;
    bool m_filling = false;
};
