#pragma once

// Work for an instance's editor that needs neither the instance nor a window (the product's
// skin and pictures, say), begun while the instance is made and running on a thread of its
// own, for the editor to take when it first opens. The product derives its own; the instance
// owns it until the editor takes it, and whoever owns it last destroys it, which waits for
// the work: the thread never outlives its owner.
class EditorPreparation
{
public:
    EditorPreparation() = default;
    EditorPreparation(const EditorPreparation&) = delete;
    EditorPreparation& operator=(const EditorPreparation&) = delete;
    virtual ~EditorPreparation() = default;
};
