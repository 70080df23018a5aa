#include "queues/a_thread.h"

#include <stddef.h>

int a_thread_create(pthread_t *thread, void *(*function)(void *), void *argument)
{
    return pthread_create(thread, NULL, function, argument) == 0;
}

int a_thread_join(pthread_t thread, void **result)
{
    return pthread_join(thread, result) == 0;
}

int a_mutex_init(pthread_mutex_t *mutex)
{
    return pthread_mutex_init(mutex, NULL) == 0;
}

int a_mutex_destroy(pthread_mutex_t *mutex)
{
    return pthread_mutex_destroy(mutex) == 0;
}

int a_mutex_lock(pthread_mutex_t *mutex)
{
    return pthread_mutex_lock(mutex) == 0;
}

int a_mutex_unlock(pthread_mutex_t *mutex)
{
    return pthread_mutex_unlock(mutex) == 0;
}

int a_condvar_init(pthread_cond_t *cond)
{
    return pthread_cond_init(cond, NULL) == 0;
}

void a_condvar_destroy(pthread_cond_t *cond)
{
    pthread_cond_destroy(cond);
}

int a_condvar_broadcast(pthread_cond_t *cond)
{
    return pthread_cond_broadcast(cond) == 0;
}

int a_condvar_wait(pthread_cond_t *cond, pthread_mutex_t *mutex)
{
    return pthread_cond_wait(cond, mutex) == 0;
}
