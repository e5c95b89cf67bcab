// Small localisation tables of a test's own in place of the real ones.
#pragma once

#include "QVTool.h"

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

// Installs the given tables for both languages with English chosen, and
// restores the language and the real tables afterwards.
class LanguageTablesTest : public ::testing::Test
{
protected:
    void useTables(const QHash<QString, QString> &en, const QHash<QString, QString> &zhHans)
    {
        QVTool &tool = QVTool::shareTool();
        m_savedLanguage = tool.languageName();
        tool.setLocalizationTableForTesting("en", en);
        tool.setLocalizationTableForTesting("zh-Hans", zhHans);
        tool.setLanguageName("en");
    }
    void TearDown() override
    {
        QVTool &tool = QVTool::shareTool();
        tool.setLocalizationTableForTesting("en", {});
        tool.setLocalizationTableForTesting("zh-Hans", {});
        tool.setLanguageName(m_savedLanguage);
    }

private:
    QString m_savedLanguage;
};
