// Precompiled header: gui plus Qt Widgets.
#pragma once
#include "gui.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>
