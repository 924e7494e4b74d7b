// toolaxis-console at a real terminal: prompts show before any reply is
// typed, and replies are not echoed twice.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

struct terminal_session {
    int master = -1;
    pid_t child = -1;
    std::string seen;

    terminal_session()
    {
        child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            execl(CONSOLE_PATH, CONSOLE_PATH, "--library", LIBRARY_PATH, static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~terminal_session()
    {
        if (master >= 0)
            close(master);
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
    // Reads until `text` has appeared; false after five quiet seconds.
    bool wait_for(const std::string &text)
    {
        while (seen.find(text) == std::string::npos) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            seen.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }
    void type(const std::string &line) { ASSERT_EQ(write(master, line.data(), line.size()), ssize_t(line.size())); }
};

std::size_t count(const std::string &in, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1))
        ++n;
    return n;
}

TEST(console_at_a_terminal, plays_the_typical_run)
{
    terminal_session t;
    ASSERT_GT(t.child, 0);
    ASSERT_TRUE(t.wait_for("Choice [1-9, Enter = 1, b = back, q = cancel]: ")) << t.seen;
    t.type("3\n");
    ASSERT_TRUE(t.wait_for("2 values [Enter = keep, b = back, q = cancel]: ")) << t.seen;
    t.type("-30 90\n");
    ASSERT_TRUE(t.wait_for(" k=0.86603 ")) << t.seen;
    ASSERT_TRUE(t.wait_for("  angle A= -30")) << t.seen;
    t.type("q\n");
    ASSERT_TRUE(t.wait_for("Choice")) << t.seen;
    t.type("q\n");
    ASSERT_TRUE(t.wait_for("$$")) << t.seen;
    EXPECT_NE(t.seen.find(" i=-0.50000 "), std::string::npos);
    EXPECT_EQ(count(t.seen, "-30 90"), 1u) << "the terminal echoes a reply; the console must not echo it again";
    int status = -1;
    ASSERT_EQ(waitpid(t.child, &status, 0), t.child);
    t.child = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
