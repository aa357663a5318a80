# Scan cost against the size of the netmail directory: the time a run takes
# above its time for an empty directory. Called by bench.py with the variables
# data (the table it wrote) and png (the picture to draw).
set terminal pngcairo size 800,500 font ",11"
set output png
set title "Cost of the directory scan per run"
set xlabel "entries in the netmail directory"
set ylabel "ms above the empty directory (median)"
set key left top
set grid
set xrange [0:*]
set yrange [0:*]
plot data using 1:2 with linespoints lw 2 pt 7 title "job floor (C)", \
     data using 1:3 with linespoints lw 2 pt 5 title "scrivox", \
     data using 1:4 with linespoints lw 2 pt 9 dt 2 title "scrivox2"
