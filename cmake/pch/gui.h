// Precompiled header: core plus Qt Gui.
#pragma once
#include "core.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
