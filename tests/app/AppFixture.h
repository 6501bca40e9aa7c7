#pragma once

#include "TempAppDir.h"
#include "app/TFrmImprimir.h"
#include "app/TFrmInicial.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A run of the program in a temporary directory, on computer "caixa01", with a fixed
// clock; errors that would reach the error box are collected in errors.
class AppFixture : public ::testing::Test
{
public:
    TFrmInicial& Frm() { return *m_frm; }
    TFrmImprimir& Imprimir() { return *m_imprimir; }
    TProductDataSet& Data() { return m_frm->Catalogue().DataSet(); }

protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows as the program's start does and shows the main window.
    void Start();
    // Ends the run as closing the main window does.
    void Stop();
    void Restart()
    {
        Stop();
        Start();
    }

    void TypeDescription(const QString& text);
    void TypePrice(const QString& text);
    void ClickGridRow(int row);
    void DoubleClickGridRow(int row);

    TempAppDir dir;
    QStringList errors;

private:
    std::unique_ptr<TFrmImprimir> m_imprimir;
    std::unique_ptr<TFrmInicial> m_frm;
};
