/*
 * What creating a file and writing 400 bytes into it costs, with no search,
 * no sync and no care for what was there: for comparison only.
 *
 *     bare_floor FILE
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int
main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: bare_floor FILE\n");
        return 1;
    }
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 2;
    char body[400];
    memset(body, 'x', sizeof body);
    if (write(fd, body, sizeof body) != (ssize_t)sizeof body)
        return 2;
    return close(fd) == 0 ? 0 : 2;
}
