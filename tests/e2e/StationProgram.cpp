// The real program (style, windows, catalogue, printing) for one cashier station, driven
// through its windows by commands on standard input, one per line; each is answered on
// standard output by "ok" or "error <messages>", or by the grid's rows:
//   issue ROW QUANTITY     Enter on the grid's row, the quantity, the saved destination
//   save DESCRIPTION;PRICE a new product through page "Cadastro"
//   rows                   "rows Produto=Contador;..." as the grid shows them
//   quit                   closes the main window
// Arguments: the program's folder and the computer's name.
#include "app/ErrorBox.h"
#include "app/Startup.h"
#include "app/TFrmImprimir.h"
#include "app/TFrmInicial.h"
#include "common/AppInfo.h"
#include "common/widgets/TRealEdit.h"
#include "printui/PrnDialogo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QStringList g_errors;

void Issue(TFrmInicial& frm, int row, const QString& quantity)
{
    SetPrnDialogoAnswerForTesting([](TFrmPrnDialogo&) { return true; });
    QTableView* grid = frm.GidProdutos();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, 1));
    QTimer::singleShot(0, [quantity] {
        auto* dialog = qobject_cast<TFrmImprimir*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        TRealEdit* qtde = dialog->EditQtde();
        qtde->selectAll();
        QTest::keyClicks(qtde, quantity);
        QTest::keyClick(qtde, Qt::Key_Return);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->done(TFrmImprimir::mrCancel);
    });
    QTest::keyClick(grid, Qt::Key_Return);
    SetPrnDialogoAnswerForTesting(nullptr);
}

void Save(TFrmInicial& frm, const QString& description, const QString& price)
{
    QTest::mouseClick(frm.BtnLimpar(), Qt::LeftButton);
    QTest::keyClicks(frm.EditDescricao(), description);
    frm.EditValor()->selectAll();
    QTest::keyClicks(frm.EditValor(), price);
    QTest::mouseClick(frm.BtnGravar(), Qt::LeftButton);
}

QString Rows(TFrmInicial& frm)
{
    QStringList rows;
    const QAbstractItemModel* model = frm.GidProdutos()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 1).data().toString() + u'=' +
                    model->index(row, 3).data().toString();
    return QStringLiteral("rows ") + rows.join(u';');
}

void Answer(const QString& text)
{
    std::printf("%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

void Run(TFrmInicial& frm, const QString& line)
{
    g_errors.clear();
    const QString command = line.section(u' ', 0, 0);
    const QString rest = line.section(u' ', 1);
    if (command == "issue") {
        Issue(frm, rest.section(u' ', 0, 0).toInt(), rest.section(u' ', 1));
    } else if (command == "save") {
        Save(frm, rest.section(u';', 0, 0), rest.section(u';', 1));
    } else if (command == "rows") {
        Answer(Rows(frm));
        return;
    } else if (command == "quit") {
        Answer(QStringLiteral("ok"));
        frm.close();
        return;
    } else {
        g_errors << QStringLiteral("unknown command: ") + line;
    }
    Answer(g_errors.isEmpty() ? QStringLiteral("ok")
                              : QStringLiteral("error ") + g_errors.join(u'|'));
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    if (argc != 3)
        return 2;
    SetAppPathOverride(QString::fromLocal8Bit(argv[1]));
    SetComputerNameOverride(QString::fromLocal8Bit(argv[2]));
    SetErrorBoxHook([](const QString& message) { g_errors << message; });

    QByteArray pending;
    return RunProgram(app, [&](TFrmInicial& frm) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &frm);
        QObject::connect(input, &QSocketNotifier::activated, &frm, [&frm, input, &pending] {
            char buffer[1024];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input->setEnabled(false);
                frm.close();
                return;
            }
            pending.append(buffer, n);
            // The commands open modal dialogs; the next waits until this one is answered.
            input->setEnabled(false);
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                Run(frm, line);
            }
            input->setEnabled(true);
        });
        Answer(QStringLiteral("ready"));
    });
}
