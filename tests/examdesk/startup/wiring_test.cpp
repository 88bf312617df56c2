// The composition connects the windows of different feature areas through the areas' services:
// the candidate windows reach their neighbours, and the services answer as the areas do. What
// windows remember for each other belongs to the composition of one run.
#include "examdesk/groups/Services.h"
#include "examdesk/startup/CandidateServices.h"
#include "examdesk/startup/Composition.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;

TEST(StartupWiring, EveryCrossAreaSlotIsConnected)
{
    startup::Composition composition(testsupport::context());
    // The candidate windows reach the task tables, the database tools, the interface chooser and
    // the desktop through the composition's services.
    const candidates::Neighbours neighbours = startup::candidateNeighbours(composition);
    EXPECT_TRUE(neighbours.groups && neighbours.escape && neighbours.tools && neighbours.openFile);
    // The name key the capture windows use is the task-table module's own.
    EXPECT_EQ(composition.groups().taskTableKey(QStringLiteral("Müller-Lüdenscheidt, Jörg"),
                                                QStringLiteral("12.345")),
              QStringLiteral("MllerLdenscheidtJrg@12345"));
}

TEST(StartupWiring, WhatWindowsRememberBelongsToOneRun)
{
    startup::Composition first(testsupport::context());
    const candidates::Neighbours neighbours = startup::candidateNeighbours(first);
    ASSERT_EQ(neighbours.merkwerte, &first.merkwerte());
    neighbours.merkwerte->SLE12_SUCHTEXT = QStringLiteral("Mei");
    first.merkwerte().CHK6_MERKER = false;
    first.merkwerte().LETZTER_WERT = QStringLiteral("7");
    // A second run over the same context starts from the first values.
    startup::Composition second(testsupport::context());
    EXPECT_TRUE(startup::candidateNeighbours(second).merkwerte->SLE12_SUCHTEXT.isEmpty());
    EXPECT_TRUE(second.merkwerte().CHK6_MERKER);
    EXPECT_TRUE(second.merkwerte().LETZTER_WERT.isEmpty());
    EXPECT_TRUE(second.merkwerte().IMMER_RECHNEN);
}
