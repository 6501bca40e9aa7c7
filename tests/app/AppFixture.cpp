/*
 * Drives the program's two windows for tests that derive from the fixture. SetUp redirects errors
 * and fixes the clock, Start builds the windows, and the typing and clicking helpers then send Qt
 * events to their widgets. Those helpers need a Start first, as they reach the widgets through
 * m_frm.
 */
#include "AppFixture.h"

#include "app/ErrorBox.h"
#include "common/Clock.h"
#include "common/widgets/TRealEdit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

void AppFixture::SetUp()
{
    SetErrorBoxHook([this](const QString& message) { errors << message; });
    TRealEdit::SetErrorHandler([this](QWidget*, const QString& message) { errors << message; });
    SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30, 456)));
}

void AppFixture::TearDown()
{
    // A test may have stopped the run itself. Stopping before the hooks are cleared keeps errors
    // raised on closing in the list.
    if (m_frm)
        Stop();
    SetErrorBoxHook(nullptr);
    TRealEdit::SetErrorHandler(nullptr);
    SetFixedClock(QDateTime());
}

void AppFixture::Start()
{
    m_imprimir = std::make_unique<TFrmImprimir>();
    m_frm = std::make_unique<TFrmInicial>(*m_imprimir);
    RunHandler(m_frm.get(), [this] { m_frm->FormCreate(); });
    m_frm->show();
    QApplication::setActiveWindow(m_frm.get());
}

void AppFixture::Stop()
{
    RunHandler(nullptr, [this] { m_frm->FormDestroy(); });
    // The main window holds a reference to the other one, so it goes first.
    m_frm.reset();
    m_imprimir.reset();
}

void AppFixture::TypeDescription(const QString& text)
{
    QTest::keyClicks(Frm().EditDescricao(), text);
}

void AppFixture::TypePrice(const QString& text)
{
    TRealEdit* edit = Frm().EditValor();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

static QPoint RowCentre(QTableView* grid, int row)
{
    // visualRect gives viewport coordinates, so the clicks go to the viewport.
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

void AppFixture::ClickGridRow(int row)
{
    QTableView* grid = Frm().GidProdutos();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowCentre(grid, row));
}

void AppFixture::DoubleClickGridRow(int row)
{
    QTableView* grid = Frm().GidProdutos();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, RowCentre(grid, row));
}
