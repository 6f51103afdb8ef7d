.class public q/HolderSub
.super k/Holder
