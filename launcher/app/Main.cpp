#include "app/RunSequence.h"

int main(int argc, char** argv)
{
    return kickoff::RunKickoff(argc, argv);
}
