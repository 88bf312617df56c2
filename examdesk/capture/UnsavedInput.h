// Whether a capture window holds typed input that is not saved yet. Each capture window owns one
// and hands it to its pages and helpers: typing marks it, a save, a load or dropping the input
// clears it, and "Ende", the print and a search ask it before they go on.
#pragma once

namespace edk
{

class UnsavedInput
{
  public:
    bool pending() const { return pending_; }
    void mark() { pending_ = true; }
    void clear() { pending_ = false; }

    // Marks the input for one computation (the pages compute marked input only) and puts the
    // earlier state back at the end: computing is no reason to forget or to invent typed input.
    class ForComputation
    {
      public:
        explicit ForComputation(UnsavedInput& input) : input_(input), earlier_(input.pending_)
        {
            input.pending_ = true;
        }
        ~ForComputation() { input_.pending_ = earlier_; }
        ForComputation(const ForComputation&) = delete;
        ForComputation& operator=(const ForComputation&) = delete;

      private:
        UnsavedInput& input_;
        bool earlier_;
    };

  private:
    bool pending_ = false;
};

} // namespace edk
