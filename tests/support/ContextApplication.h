#pragma once

#include "UI/Application.h"
#include "UI/Context.h"

namespace TestSupport
{
// Makes the application the context's for the guard's life, as the host program does for its
// run; the context forgets it again before the application goes.
class ContextApplication
{
public:
    ContextApplication(UI::Context& context, Application& application) : m_context(context)
    {
        m_context.m_pApplication = &application;
    }
    ~ContextApplication() { m_context.m_pApplication = nullptr; }
    ContextApplication(const ContextApplication&) = delete;
    ContextApplication& operator=(const ContextApplication&) = delete;

private:
    UI::Context& m_context;
};
} // namespace TestSupport
